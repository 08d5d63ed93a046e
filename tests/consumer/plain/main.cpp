// Uses the installed headers and library without a GL context.
#include <tesskit/math/matrix4.h>
#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/string_utils.h>

#include <cstdio>
#include <type_traits>
#include <utility>

using namespace tesskit;

// What a consumer can and cannot write with the value types: == and - between
// two values of one type; never between two different types or with a
// pointer, where the float view would compare or subtract addresses.
template <typename A, typename B, typename = void>
struct CanCompare : std::false_type {};
template <typename A, typename B>
struct CanCompare<A, B,
                  std::void_t<decltype(std::declval<A>() == std::declval<B>()),
                              decltype(std::declval<A>() != std::declval<B>())>> : std::true_type {
};
template <typename A, typename B, typename = void>
struct CanSubtract : std::false_type {};
template <typename A, typename B>
struct CanSubtract<A, B, std::void_t<decltype(std::declval<A>() - std::declval<B>())>>
    : std::true_type {};
static_assert(CanCompare<Vector2, Vector2>::value && CanCompare<Vector3, Vector3>::value &&
              CanCompare<Vector4, Vector4>::value && CanCompare<Matrix3, Matrix3>::value &&
              CanCompare<Matrix4, Matrix4>::value);
static_assert(!CanCompare<Vector3, Vector4>::value && !CanCompare<Vector2, Vector3>::value &&
              !CanCompare<Matrix4, Matrix3>::value && !CanCompare<Vector3, const float*>::value &&
              !CanCompare<const float*, Matrix4>::value &&
              !CanCompare<Vector4, std::nullptr_t>::value && !CanCompare<Vector3, int>::value);
static_assert(CanSubtract<Vector3, Vector3>::value && CanSubtract<Matrix4, Matrix4>::value);
static_assert(!CanSubtract<Vector3, Vector4>::value && !CanSubtract<Matrix4, Matrix3>::value &&
              !CanSubtract<Vector2, const float*>::value &&
              !CanSubtract<const float*, Vector3>::value && !CanSubtract<Vector4, int>::value);

int main() {
  ShaderProgram program; // needs no context until a stage is loaded
  const Matrix4 view = Matrix4::lookAt(Vector3(3, 3, 3), Vector3::Zero, Vector3(0, 0, 1));
  std::printf("%s %.4f %zu\n", trim("  ok  ").c_str(), view.m[11], program.getLog().size());
  return view.m[11] < -5.19f && view.m[11] > -5.20f ? 0 : 1;
}

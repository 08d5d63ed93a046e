#pragma once
// A headless Vulkan device: an instance, the first physical device that can
// tessellate (lavapipe here), one logical device with a graphics queue and a
// command pool. No window, no surface, no X server. The loader (libvulkan)
// and the device are found at run time.
//
// Owns every Vulkan object it makes and destroys them in its destructor;
// not copyable. create() returns false with error set to one line when there is
// no loader, no device, or none with what tessview needs (tessellation and
// geometry shaders, pipeline statistics queries, stores from the vertex
// stages, fillModeNonSolid, VK_EXT_depth_clip_control for GL's depth
// range); the caller prints it and ends with status 1.
//
// With validation on, VK_LAYER_KHRONOS_validation is enabled and each of its
// validation warnings and errors (not its performance hints) is kept, in order, in messages();
// create() fails when the layer is not installed.

#include <vulkan/vulkan.h>

#include <string>
#include <vector>

namespace tessview {

class VulkanContext {
public:
  VulkanContext() = default;
  ~VulkanContext();
  VulkanContext(const VulkanContext&) = delete;
  VulkanContext& operator=(const VulkanContext&) = delete;

  bool create(bool validation, std::string& error);
  // Leaves the device and instance to the end of the process (for a run that
  // ends with _Exit, as batch mode does): their teardown, which unloads every
  // driver the loader opened, costs 10-20 ms and frees nothing the end would
  // not. A VulkanSceneRenderer on this context then keeps its objects too.
  void keepUntilExit() { kept_ = true; }
  bool keptUntilExit() const { return kept_; }

  VkDevice device() const { return device_; }
  VkPhysicalDevice physicalDevice() const { return physical_; }
  VkQueue queue() const { return queue_; }
  VkCommandPool commandPool() const { return pool_; }
  const VkPhysicalDeviceLimits& limits() const { return properties_.limits; }
  // The device's name ("llvmpipe (LLVM 15.0.6, 256 bits)") and its driver's
  // ("llvmpipe", with its version in driverInfo).
  std::string deviceName() const { return properties_.deviceName; }
  std::string driverName() const { return driver_.driverName; }
  std::string driverInfo() const { return driver_.driverInfo; }
  // Whether the device works through a tessellation draw in Mesa's batches,
  // with their faults (draw_parts.h): lavapipe, whose tessellation is
  // llvmpipe's draw module, measured the same as llvmpipe's.
  bool mesaBatches() const { return driver_.driverID == VK_DRIVER_ID_MESA_LLVMPIPE; }
  // VK_EXT_primitives_generated_query, enabled when the device has it.
  bool primitivesGeneratedQuery() const { return primitivesGenerated_; }

  // The validation layer's messages so far, and clearing them.
  const std::vector<std::string>& messages() const { return messages_; }
  void clearMessages() { messages_.clear(); }

  // The index of a memory type with every flag, among the type bits; -1 when none.
  int memoryType(uint32_t typeBits, VkMemoryPropertyFlags flags) const;

  // Records a command buffer through record, submits it and waits for the
  // queue to finish. False with error set when a call fails.
  template <typename Record>
  bool submit(Record record, std::string& error) {
    VkCommandBuffer commands = beginCommands();
    if (!commands) {
      error = "vkAllocateCommandBuffers failed";
      return false;
    }
    record(commands);
    return endAndWait(commands, error);
  }

private:
  static VKAPI_ATTR VkBool32 VKAPI_CALL onMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                  VkDebugUtilsMessageTypeFlagsEXT,
                                                  const VkDebugUtilsMessengerCallbackDataEXT*,
                                                  void*);
  VkCommandBuffer beginCommands();
  bool endAndWait(VkCommandBuffer commands, std::string& error);

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_ = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties properties_{};
  VkPhysicalDeviceDriverProperties driver_{};
  VkPhysicalDeviceMemoryProperties memory_{};
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  bool primitivesGenerated_ = false;
  bool kept_ = false;
  std::vector<std::string> messages_;
};

// A Vulkan result's name ("VK_ERROR_DEVICE_LOST"); the number for others.
std::string resultName(VkResult result);

} // namespace tessview

/*
 * Brings up a Vulkan device without a window and runs command buffers on it one at a time. create
 * goes from instance to messenger, physical device, logical device, queue and command pool, and
 * stops at the first failure; what it had made by then stays in the members for the destructor to
 * release. The memory table and the pool it fills are what memoryType, beginCommands and
 * endAndWait work from, so it must have succeeded before they are called. Work goes through the
 * submit template, which returns only after the queue is idle or a call has failed.
 */
#include "tessview/vk/vk_context.h"

#include <cstring>

namespace tessview {

namespace {

const char* const kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Asks twice, as Vulkan's enumerations work: first with a null array for the count, then for that
// many entries. With no layers the vector is empty and the answer is false.
bool hasLayer(const char* name) {
  uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  vkEnumerateInstanceLayerProperties(&count, layers.data());
  for (const VkLayerProperties& layer : layers)
    if (std::strcmp(layer.layerName, name) == 0)
      return true;
  return false;
}

bool hasDeviceExtension(VkPhysicalDevice device, const char* name) {
  uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> extensions(count);
  vkEnumerateDeviceExtensionProperties(device, nullptr, &count, extensions.data());
  for (const VkExtensionProperties& extension : extensions)
    if (std::strcmp(extension.extensionName, name) == 0)
      return true;
  return false;
}

// The features tested here are the ones create switches on for the logical device. Keep the two
// lists the same: vkCreateDevice fails with VK_ERROR_FEATURE_NOT_PRESENT when asked for a feature
// the device lacks.
bool canTessellate(VkPhysicalDevice device) {
  VkPhysicalDeviceFeatures features{};
  vkGetPhysicalDeviceFeatures(device, &features);
  return features.tessellationShader && features.geometryShader &&
         features.pipelineStatisticsQuery && features.vertexPipelineStoresAndAtomics &&
         features.fillModeNonSolid;
}

// The lowest family index with graphics, or -1 when no family has it; the result is signed for
// that reason, and create tests it before casting back.
int graphicsQueueFamily(VkPhysicalDevice device) {
  uint32_t count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
  std::vector<VkQueueFamilyProperties> families(count);
  vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
  for (uint32_t i = 0; i < count; ++i)
    if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)
      return static_cast<int>(i);
  return -1;
}

} // namespace

// Results without a case of their own come out as their number, so VK_TIMEOUT reads "2".
std::string resultName(VkResult result) {
  switch (result) {
  case VK_SUCCESS:
    return "VK_SUCCESS";
  case VK_ERROR_OUT_OF_HOST_MEMORY:
    return "VK_ERROR_OUT_OF_HOST_MEMORY";
  case VK_ERROR_OUT_OF_DEVICE_MEMORY:
    return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
  case VK_ERROR_INITIALIZATION_FAILED:
    return "VK_ERROR_INITIALIZATION_FAILED";
  case VK_ERROR_DEVICE_LOST:
    return "VK_ERROR_DEVICE_LOST";
  case VK_ERROR_LAYER_NOT_PRESENT:
    return "VK_ERROR_LAYER_NOT_PRESENT";
  case VK_ERROR_EXTENSION_NOT_PRESENT:
    return "VK_ERROR_EXTENSION_NOT_PRESENT";
  case VK_ERROR_FEATURE_NOT_PRESENT:
    return "VK_ERROR_FEATURE_NOT_PRESENT";
  case VK_ERROR_INCOMPATIBLE_DRIVER:
    return "VK_ERROR_INCOMPATIBLE_DRIVER";
  default:
    return std::to_string(static_cast<int>(result));
  }
}

// Called by Vulkan during other Vulkan calls. user is the pUserData that create set to this, so
// the context has to stay at one address while the messenger lives. Returning VK_FALSE lets the
// call that caused the message carry on; VK_TRUE would abort it.
VKAPI_ATTR VkBool32 VKAPI_CALL
VulkanContext::onMessage(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                         const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  static_cast<VulkanContext*>(user)->messages_.push_back(data->pMessage ? data->pMessage : "");
  return VK_FALSE;
}

bool VulkanContext::create(bool validation, std::string& error) {
  if (validation && !hasLayer(kValidationLayer)) {
    error = "Vulkan: the validation layer VK_LAYER_KHRONOS_validation is not installed";
    return false;
  }
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "tessview";
  app.apiVersion = VK_API_VERSION_1_2;
  VkDebugUtilsMessengerCreateInfoEXT messenger{};
  messenger.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
  messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                              VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger.messageType =
      VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  messenger.pfnUserCallback = onMessage;
  messenger.pUserData = this;
  const char* debugUtils = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  // The layer, the extension and the chained messenger go in together: the messenger structure is
  // only valid in the chain when VK_EXT_debug_utils is enabled. Without validation none of them is
  // asked for.
  if (validation) {
    info.pNext = &messenger; // messages of vkCreateInstance itself too
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &kValidationLayer;
    info.enabledExtensionCount = 1;
    info.ppEnabledExtensionNames = &debugUtils;
  }
  VkResult result = vkCreateInstance(&info, nullptr, &instance_);
  if (result != VK_SUCCESS) {
    error = "Vulkan: no Vulkan driver (vkCreateInstance: " + resultName(result) + ")";
    return false;
  }
  if (validation) {
    // An extension's function is fetched through the instance, and the pointer is null when the
    // instance does not offer it.
    auto make = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkCreateDebugUtilsMessengerEXT"));
    if (!make || make(instance_, &messenger, nullptr, &messenger_) != VK_SUCCESS) {
      error = "Vulkan: vkCreateDebugUtilsMessengerEXT failed";
      return false;
    }
  }

  uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance_, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(instance_, &count, devices.data());
  int family = -1;
  // The first device that passes wins, in the driver's order. The break keeps family at the chosen
  // device's value, which the queue and the pool use below; without it a later device would
  // overwrite the index.
  for (VkPhysicalDevice device : devices) {
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(device, &properties);
    family = graphicsQueueFamily(device);
    if (properties.apiVersion >= VK_API_VERSION_1_2 && canTessellate(device) && family >= 0) {
      physical_ = device;
      break;
    }
  }
  if (!physical_) {
    error = devices.empty() ? "Vulkan: no Vulkan device"
                            : "Vulkan: no Vulkan 1.2 device with tessellation and geometry shaders";
    return false;
  }
  // driver_ is chained behind the general properties, so one call fills both. The structure is
  // core in Vulkan 1.2, which the loop above demanded of the device.
  driver_.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
  VkPhysicalDeviceProperties2 properties2{};
  properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
  properties2.pNext = &driver_;
  vkGetPhysicalDeviceProperties2(physical_, &properties2);
  properties_ = properties2.properties;
  vkGetPhysicalDeviceMemoryProperties(physical_, &memory_);

  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queueInfo{};
  queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queueInfo.queueFamilyIndex = static_cast<uint32_t>(family);
  queueInfo.queueCount = 1;
  queueInfo.pQueuePriorities = &priority;
  VkPhysicalDeviceFeatures features{};
  features.tessellationShader = VK_TRUE;
  features.geometryShader = VK_TRUE;
  features.pipelineStatisticsQuery = VK_TRUE;
  features.vertexPipelineStoresAndAtomics = VK_TRUE;
  features.fillModeNonSolid = VK_TRUE;
  // Extensions used where the device has them, with their features chained.
  VkPhysicalDevicePrimitivesGeneratedQueryFeaturesEXT generatedFeatures{};
  generatedFeatures.sType =
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRIMITIVES_GENERATED_QUERY_FEATURES_EXT;
  generatedFeatures.primitivesGeneratedQuery = VK_TRUE;
  VkPhysicalDeviceDepthClipControlFeaturesEXT clipFeatures{};
  clipFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DEPTH_CLIP_CONTROL_FEATURES_EXT;
  clipFeatures.depthClipControl = VK_TRUE;
  std::vector<const char*> extensions;
  // The feature structures form a linked list built from its tail: each new one points at the old
  // head. With both present the device sees clipFeatures, then generatedFeatures, then null. They
  // are locals, so they must stay in scope until vkCreateDevice has returned.
  void* chain = nullptr;
  primitivesGenerated_ =
      hasDeviceExtension(physical_, VK_EXT_PRIMITIVES_GENERATED_QUERY_EXTENSION_NAME);
  primitivesGenerated_ = primitivesGenerated_ &&
                         hasDeviceExtension(physical_, VK_EXT_TRANSFORM_FEEDBACK_EXTENSION_NAME);
  if (primitivesGenerated_) {
    extensions.push_back(VK_EXT_TRANSFORM_FEEDBACK_EXTENSION_NAME); // required by the query
    extensions.push_back(VK_EXT_PRIMITIVES_GENERATED_QUERY_EXTENSION_NAME);
    generatedFeatures.pNext = chain;
    chain = &generatedFeatures;
  }
  // Unlike the primitives query above, this extension is not optional: makePipeline puts its
  // structure into every pipeline's viewport state.
  if (!hasDeviceExtension(physical_, VK_EXT_DEPTH_CLIP_CONTROL_EXTENSION_NAME)) {
    error = "Vulkan: the device has no VK_EXT_depth_clip_control (GL's depth range)";
    return false;
  }
  extensions.push_back(VK_EXT_DEPTH_CLIP_CONTROL_EXTENSION_NAME);
  clipFeatures.pNext = chain;
  chain = &clipFeatures;
  VkDeviceCreateInfo deviceInfo{};
  deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  deviceInfo.pNext = chain;
  deviceInfo.queueCreateInfoCount = 1;
  deviceInfo.pQueueCreateInfos = &queueInfo;
  // The core features go in here and not as a VkPhysicalDeviceFeatures2 in the chain; Vulkan
  // forbids giving both.
  deviceInfo.pEnabledFeatures = &features;
  deviceInfo.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  deviceInfo.ppEnabledExtensionNames = extensions.data();
  result = vkCreateDevice(physical_, &deviceInfo, nullptr, &device_);
  if (result != VK_SUCCESS) {
    error = "Vulkan: vkCreateDevice failed: " + resultName(result);
    return false;
  }
  vkGetDeviceQueue(device_, queueInfo.queueFamilyIndex, 0, &queue_);
  VkCommandPoolCreateInfo poolInfo{};
  poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  poolInfo.queueFamilyIndex = queueInfo.queueFamilyIndex;
  // Transient suits the pool's use: beginCommands takes a buffer from it and endAndWait frees it
  // after one submission.
  poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  if (vkCreateCommandPool(device_, &poolInfo, nullptr, &pool_) != VK_SUCCESS) {
    error = "Vulkan: vkCreateCommandPool failed";
    return false;
  }
  return true;
}

// Tears down in the reverse order of create: the device's objects, the device, the messenger, then
// the instance they all hang from. The tests and Vulkan's acceptance of a null pool make this work
// after a create that stopped half way.
VulkanContext::~VulkanContext() {
  if (kept_)
    return;
  if (device_) {
    vkDeviceWaitIdle(device_);
    vkDestroyCommandPool(device_, pool_, nullptr);
    vkDestroyDevice(device_, nullptr);
  }
  if (messenger_) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy)
      destroy(instance_, messenger_, nullptr);
  }
  if (instance_)
    vkDestroyInstance(instance_, nullptr);
}

// A type passes when its bit is set in typeBits and it has at least the flags asked for; extra
// flags do no harm. With typeBits 10 (binary 1010) only types 1 and 3 are looked at, and the lower
// one wins if both fit. Callers must test for -1 before using the index.
int VulkanContext::memoryType(uint32_t typeBits, VkMemoryPropertyFlags flags) const {
  for (uint32_t i = 0; i < memory_.memoryTypeCount; ++i)
    if ((typeBits & (1u << i)) && (memory_.memoryTypes[i].propertyFlags & flags) == flags)
      return static_cast<int>(i);
  return -1;
}

// The buffer is already recording when it is returned. Null means the allocation failed, which
// submit turns into an error; otherwise endAndWait has to follow, since it frees the buffer.
VkCommandBuffer VulkanContext::beginCommands() {
  VkCommandBufferAllocateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  info.commandPool = pool_;
  info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  info.commandBufferCount = 1;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(device_, &info, &commands) != VK_SUCCESS)
    return VK_NULL_HANDLE;
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(commands, &begin);
  return commands;
}

bool VulkanContext::endAndWait(VkCommandBuffer commands, std::string& error) {
  vkEndCommandBuffer(commands);
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &commands;
  // No fence is needed, because the wait on the whole queue below covers this submission.
  VkResult result = vkQueueSubmit(queue_, 1, &submit, VK_NULL_HANDLE);
  if (result == VK_SUCCESS)
    result = vkQueueWaitIdle(queue_);
  // Freed only after the wait, as a buffer still pending on the queue must not be freed, and
  // before the test, so that failure releases it too.
  vkFreeCommandBuffers(device_, pool_, 1, &commands);
  if (result != VK_SUCCESS) {
    error = "Vulkan: vkQueueSubmit failed: " + resultName(result);
    return false;
  }
  return true;
}

} // namespace tessview

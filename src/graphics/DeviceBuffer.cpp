// Device buffers of the view: handles handed out and released. The buffers themselves come
// with the device layer; until then a handle is a record of a made buffer, so owners (the
// model cache) can keep and release theirs in balance.
#include <unordered_set>

#include "graphics/View.h"

namespace {

struct DeviceBuffers {
    std::unordered_set<DeviceBufferHandle> live;
    DeviceBufferHandle next = 1;
};

DeviceBuffers& deviceBuffers() {
    static DeviceBuffers buffers;
    return buffers;
}

} // namespace

DeviceBufferHandle View::createDeviceBuffer(uint32_t bytes) {
    (void)bytes;
    DeviceBuffers& buffers = deviceBuffers();
    const DeviceBufferHandle handle = buffers.next++;
    buffers.live.insert(handle);
    return handle;
}

void View::releaseDeviceBuffer(DeviceBufferHandle buffer) {
    if (buffer == 0) return;
    deviceBuffers().live.erase(buffer);
}

size_t View::liveDeviceBuffers() const {
    return deviceBuffers().live.size();
}

/*
 * A hand-driven replacement for the controller layer: tests call Add and Remove and set each
 * Device's controller and joystick state directly, and the overrides answer from that table. list
 * reports devices in the order they were added, the read calls copy the stored state out, update
 * only counts its calls, and rumble appends to rumbles. start succeeds only while canStart is set.
 */
#pragma once
// A stand-in for the system's controller layer: devices are added and removed by hand, their
// values set directly, and rumble requests recorded.
#include <cstring>
#include <vector>

#include "Host/Gamepad/HostGamepad.h"

namespace iotest {

struct FakeGamepadDevices : HostGamepadDevices {
    struct Device {
        HostPadInfo info;
        HostControllerState controller;
        HostJoystickState joystick;
    };
    bool canStart = true;
    bool started = false;
    int updates = 0;
    std::vector<Device> devices;
    struct Rumble {
        int32_t id;
        uint16_t low, high;
    };
    std::vector<Rumble> rumbles;
    // Instance ids start at 100 and only increase, so an id is not handed out again after Remove.
    int32_t nextId = 100;

    // A device at the end of the system's order; its instance id.
    int32_t Add(bool controller, uint16_t vendor, uint16_t product, const char* name, int type = HostPadUnknown) {
        Device d;
        d.info.id = nextId++;
        d.info.controller = controller;
        d.info.type = type;
        d.info.vendor = vendor;
        d.info.product = product;
        // At most size - 1 bytes are copied, so a name longer than the buffer is cut short.
        std::strncpy(d.info.name, name, sizeof d.info.name - 1);
        devices.push_back(d);
        return d.info.id;
    }
    void Remove(int32_t id) {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].info.id == id) devices.erase(devices.begin() + static_cast<long>(i));
    }
    Device* Find(int32_t id) {
        for (Device& d : devices)
            if (d.info.id == id) return &d;
        return nullptr;
    }

    bool start() override { return started = canStart; }
    void stop() override { started = false; }
    void update() override { ++updates; }
    // Devices past max are left out, and the return value counts only the entries written to out.
    int list(HostPadInfo* out, int max) override {
        int n = 0;
        for (const Device& d : devices)
            if (n < max) out[n++] = d.info;
        return n;
    }
    // Fails both for unknown ids and for devices added with controller false; readJoystick below
    // needs only the id.
    bool readController(int32_t id, HostControllerState* s) override {
        Device* d = Find(id);
        if (!d || !d->info.controller) return false;
        *s = d->controller;
        return true;
    }
    bool readJoystick(int32_t id, HostJoystickState* s) override {
        Device* d = Find(id);
        if (!d) return false;
        *s = d->joystick;
        return true;
    }
    // The last argument is not recorded.
    void rumble(int32_t id, uint16_t low, uint16_t high, uint32_t) override { rumbles.push_back({id, low, high}); }
    void close(int32_t) override {}
};

}  // namespace iotest

#include "Input/Platform/InputEventSink.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "Input/Platform/UInputEventSink.h"
#include "Input/Platform/X11EventSink.h"

namespace vanto {

namespace {

// These live as long as the process, also through the destruction of static objects: a click
// or shortcut queue that is still draining at exit can still reach the sink. (The sink is never
// destroyed at exit; what it pressed is released by finishInputEvents() before.)
std::mutex& sinkMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<InputEventSink>& installedSink() {
    static auto* sink = new std::shared_ptr<InputEventSink>;
    return *sink;
}

std::string& backendReport() {
    static auto* report = new std::string;
    return *report;
}

}  // namespace

std::shared_ptr<InputEventSink> currentInputEventSink() {
    std::lock_guard guard(sinkMutex());
    auto& sink = installedSink();
    if (!sink) sink = openSystemInputEventSink(backendReport());
    return sink;
}

std::shared_ptr<InputEventSink> installInputEventSink(std::shared_ptr<InputEventSink> sink) {
    std::lock_guard guard(sinkMutex());
    auto previous = std::move(installedSink());
    installedSink() = std::move(sink);
    return previous;
}

std::shared_ptr<InputEventSink> openSystemInputEventSink(std::string& report, const std::string& uinputPath) {
    std::string x11Error;
    std::string uinputError;
    auto openX11 = [&]() -> std::shared_ptr<InputEventSink> { return X11EventSink::connect(&x11Error); };
    auto openUInput = [&]() -> std::shared_ptr<InputEventSink> { return UInputEventSink::open(uinputPath, &uinputError); };
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool waylandSession = wayland && *wayland;
    std::shared_ptr<InputEventSink> sink = waylandSession ? openUInput() : openX11();
    if (!sink) sink = waylandSession ? openX11() : openUInput();
    if (sink) {
        report = sink->name() == "x11" ? "X11 (XTest)" : "uinput (" + uinputPath + ")";
        return sink;
    }
    report = "no input back end: " + x11Error + "; " + uinputError;
    return std::make_shared<NullEventSink>();
}

std::string inputBackendReport() {
    std::lock_guard guard(sinkMutex());
    return backendReport();
}

void InputEventSink::pause(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace vanto

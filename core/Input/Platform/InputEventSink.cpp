#include "Input/Platform/InputEventSink.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "Input/Platform/UInputEventSink.h"
#include "Input/Platform/X11EventSink.h"

namespace vanto {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<InputEventSink>& installedSink() {
    static std::shared_ptr<InputEventSink> sink;
    return sink;
}

std::string& backendReport() {
    static std::string report;
    return report;
}

std::shared_ptr<InputEventSink> openSystemSink(std::string& report) {
    std::string x11Error;
    if (auto sink = X11EventSink::connect(&x11Error)) {
        report = "X11 (XTest)";
        return sink;
    }
    std::string uinputError;
    if (auto sink = UInputEventSink::open(UInputEventSink::kDefaultDevicePath, &uinputError)) {
        report = "uinput (" + x11Error + ")";
        return sink;
    }
    report = "no input back end: " + x11Error + "; " + uinputError;
    return std::make_shared<NullEventSink>();
}

}  // namespace

std::shared_ptr<InputEventSink> currentInputEventSink() {
    std::lock_guard guard(sinkMutex());
    auto& sink = installedSink();
    if (!sink) sink = openSystemSink(backendReport());
    return sink;
}

std::shared_ptr<InputEventSink> installInputEventSink(std::shared_ptr<InputEventSink> sink) {
    std::lock_guard guard(sinkMutex());
    auto previous = std::move(installedSink());
    installedSink() = std::move(sink);
    return previous;
}

std::string inputBackendReport() {
    std::lock_guard guard(sinkMutex());
    return backendReport();
}

void InputEventSink::pause(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace vanto

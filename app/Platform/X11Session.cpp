#include "Platform/X11Session.h"

#include <string>

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace vanto::x11 {

Display* applicationDisplay() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return nullptr;
    auto* native = application->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->display() : nullptr;
}

bool hasCompositor(Display* display) {
    if (!display) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != 0;
}

void clearInputShape(Display* display, XID window) {
    if (!display || !window) return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) return;
    XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XFlush(display);
}

}  // namespace vanto::x11

#pragma once

#include <functional>

#include <QAbstractButton>


namespace vanto {

/// An on/off switch drawn as a pill with a sliding knob. Its state is read through `isOn`; a
/// click calls `onToggle` and leaves the state to the owner (call `update()` when it changed).
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    ToggleSwitch(std::function<bool()> isOn, std::function<void()> onToggle, QWidget* parent = nullptr);

    bool isOn() const { return isOn_(); }
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<bool()> isOn_;
    std::function<void()> onToggle_;
};

}  // namespace vanto

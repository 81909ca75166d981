#include "App/HostedScreens.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Features/Common/Fonts.h"

namespace vanto {

namespace {

/// The pane of a screen that is not part of this build yet: its title on a white page.
QWidget* emptyPane(const QString& title, QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName("EmptyPane");
    pane->setAttribute(Qt::WA_StyledBackground);
    pane->setStyleSheet("#EmptyPane { background: white; }");
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(28, 28, 28, 28);
    auto* label = new QLabel(title, pane);
    label->setObjectName("PaneTitle");
    label->setFont(Fonts::system(20, QFont::DemiBold));
    label->setStyleSheet("color: #171717;");
    layout->addWidget(label);
    layout->addStretch();
    return pane;
}

}  // namespace

QWidget* HostedScreens::detailView(NavigationSection section, AppLifecycleManager&, QWidget* parent) {
    const std::string_view name = title(section);
    return emptyPane(QString::fromUtf8(name), parent);
}

QWidget* HostedScreens::onboardingView(AppLifecycleManager&, Binding<bool>, QWidget* parent) {
    return emptyPane("Onboarding", parent);
}

QWidget* HostedScreens::calibrationView(AppLifecycleManager&, Binding<bool>, QWidget* parent) {
    return emptyPane("Calibration", parent);
}

}  // namespace vanto

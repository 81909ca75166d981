#pragma once

#include <memory>
#include <string>

#include <QAbstractButton>
#include <QLayout>
#include <QScrollArea>

#include "Features/Dashboard/DashboardView.h"
#include "app/ScriptedStateFixture.h"

namespace vanto::testing {

/// The plain button (or chip) under `root` whose text is `text`; null when there is none.
template <typename Button = QAbstractButton>
Button* findButton(const QWidget& root, const QString& text) {
    for (Button* button : root.findChildren<Button*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

/// The top of `widget` in `ancestor`'s coordinates.
inline int topIn(const QWidget& widget, const QWidget& ancestor) { return widget.mapTo(&ancestor, QPoint(0, 0)).y(); }

/// A dashboard over the scripted state object, without a camera picture unless given one.
class DashboardFixture : public ScriptedStateFixture {
public:
    static constexpr int kPageWidthPixels = 900;

    explicit DashboardFixture(VantoSettings settings = {}) : ScriptedStateFixture(std::move(settings)) {}

    DashboardView& dashboard(CameraVideoFeedView::FrameSource frames = [] { return std::optional<PreviewFrame>(); }) {
        if (!view_) {
            view_ = std::make_unique<DashboardView>(appState(), services(), nullptr, std::move(frames));
            view_->resize(kPageWidthPixels, 700);
            view_->show();
            QCoreApplication::processEvents();
        }
        return *view_;
    }

    /// The page's scrolling content, laid out at its full height.
    QWidget& page() {
        auto* scroll = dashboard().findChild<QScrollArea*>();
        QWidget* content = scroll->widget();
        content->layout()->activate();
        const int width = scroll->viewport()->width();
        const int height = content->layout()->hasHeightForWidth() ? content->layout()->totalHeightForWidth(width)
                                                                   : content->sizeHint().height();
        content->resize(width, height);
        content->layout()->activate();
        return *content;
    }

    /// Writes the whole page as build/screenshots/dashboard/<name>.png.
    QImage renderPage(const std::string& name) { return renderWidget(page(), "dashboard/" + name); }

private:
    std::unique_ptr<DashboardView> view_;
};

}  // namespace vanto::testing

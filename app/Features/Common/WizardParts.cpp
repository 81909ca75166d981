/*
 * Builds the shared pieces of the wizard sheets: a step page laid out from a `StepContent`, a
 * footer whose buttons drive a `WizardStepModel`, and the white sheet column of fixed size. The
 * footer only moves the model. The primary button's title and look come from `showStep`, which the
 * caller runs after each change; the footer reads the current step from the model at that moment.
 * Until `showStep` runs, the primary button has no text.
 */
#include "Features/Common/WizardParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Features/Common/Color.h"
#include "Features/Common/SymbolView.h"

namespace vanto {

namespace {

constexpr int kBodyTextSize = 13;
constexpr int kFooterTextSize = 13;
constexpr int kPrimaryVerticalPadding = 8;
constexpr double kPrimaryCornerRadius = 8;

}  // namespace

QColor sheetTextColor() { return Color::hex(palette::ink); }

WizardStep::WizardStep(const StepContent& content, QWidget* parent) : QWidget(parent) {
    auto* column = columnLayout(this, content.spacing);
    // Equal stretches above and below keep the parts centred vertically whatever height the step
    // is given.
    column->addStretch(1);
    // A symbol wins over `topView`: when both are given, the view is never added or reparented.
    if (content.symbol) {
        symbol_ = new SymbolView(content.symbol->name, content.symbol->tint, content.symbol->size, this);
        column->addWidget(symbol_, 0, Qt::AlignHCenter);
    } else if (content.topView) {
        // Reparented into the step, which from then on owns and deletes it.
        content.topView->setParent(this);
        column->addWidget(content.topView, 0, Qt::AlignHCenter);
    }
    title_ = makeText(content.title, content.titleStyle, sheetTextColor(), this);
    title_->setObjectName("StepTitle");
    column->addWidget(title_, 0, Qt::AlignHCenter);
    if (!content.body.isEmpty()) {
        body_ = new TextBlock(content.body, TextStyle::regular(kBodyTextSize), Color::hex(palette::secondaryText), this);
        body_->setObjectName("StepBody");
        body_->setAlignment(content.bodyCentred ? Qt::AlignHCenter : Qt::AlignLeft);
        // Centred between two stretches rather than by alignment, so that its height is asked for
        // the width it is really given.
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addStretch(1);
        row->addWidget(body_);
        row->addStretch(1);
        column->addLayout(row);
    }
    if (content.control) {
        content.control->setParent(this);
        // Only policies carrying the expand flag (Expanding, MinimumExpanding) span the width;
        // Preferred or Fixed controls sit centred at their own width.
        const bool spans = content.control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        if (spans) column->addWidget(content.control);
        else column->addWidget(content.control, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

WizardFooter::WizardFooter(const QString& backTitle, WizardStepModel& model, std::function<void()> onFinish,
                           QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* row = rowLayout(this);
    const ChipLook backLook = ChipLook::make(TextStyle::regular(kFooterTextSize), Color::hex(palette::secondaryText))
                                  .padded(0, kPrimaryVerticalPadding);
    // The model ignores a step back from step 1, so this button needs no guard of its own.
    back_ = new PlainButton(backTitle, backLook, [this] { model_.previousStep(); }, this);
    back_->setObjectName("BackButton");
    row->addWidget(back_);
    row->addStretch(1);
    primary_ = new PlainButton(
        QString(), primaryLook(Color::hex(palette::ink), 16),
        [this, onFinish = std::move(onFinish)] {
            // One button both advances and finishes, reading the model when it is clicked; without
            // an `onFinish`, a click on the last step does nothing.
            if (!model_.isLastStep()) model_.nextStep();
            else if (onFinish) onFinish();
        },
        this);
    primary_->setObjectName("PrimaryButton");
    row->addWidget(primary_);
}

ChipLook WizardFooter::primaryLook(const QColor& fill, int horizontalPadding) {
    return ChipLook::make(TextStyle::regular(kFooterTextSize), Qt::white, fill)
        .rounded(kPrimaryCornerRadius)
        .padded(horizontalPadding, kPrimaryVerticalPadding);
}

void WizardFooter::showStep(const QString& primaryTitle, const ChipLook& primaryLook) {
    // Steps count from 1, so the first step hides the back button.
    back_->setVisible(model_.currentStep() >= 2);
    primary_->setText(primaryTitle);
    primary_->setLook(primaryLook);
}

QVBoxLayout* sheetColumn(QWidget* sheet, QSize size, int insetPixels, int spacingPixels) {
    sheet->setFixedSize(size);
    // Auto-fill with a white window colour paints the sheet white whatever palette it inherits.
    sheet->setAutoFillBackground(true);
    QPalette white = sheet->palette();
    white.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(white);
    return columnLayout(sheet, spacingPixels, QMargins(insetPixels, insetPixels, insetPixels, insetPixels));
}

}  // namespace vanto

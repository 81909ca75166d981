#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QColor>
#include <QString>
#include <QWidget>

#include "Features/Common/PlainButton.h"
#include "Features/Common/Text.h"
#include "Features/Common/WizardStepModel.h"

class QLabel;
class QVBoxLayout;

namespace vanto {

class SymbolView;

/// The symbol at the top of a wizard step.
struct StepSymbol {
    std::string name;
    int size = 36;
    QColor tint;
};

/// What a wizard step is made of, top to bottom; absent parts take no space.
struct StepContent {
    std::optional<StepSymbol> symbol;
    /// A view at the top in place of a symbol (the logo).
    QWidget* topView = nullptr;
    QString title;
    TextStyle titleStyle = TextStyle::semibold(16);
    QString body;
    /// The body's lines centred, else aligned to the leading edge.
    bool bodyCentred = true;
    /// A control under the body; a control that grows sideways (a slider) spans the step's width.
    QWidget* control = nullptr;
    int spacing = 12;
};

/// A wizard step: a column of the content's parts, centred both ways in the space it is given.
class WizardStep : public QWidget {
    Q_OBJECT
public:
    WizardStep(const StepContent& content, QWidget* parent = nullptr);

    SymbolView* symbol() const { return symbol_; }
    QLabel* title() const { return title_; }
    TextBlock* body() const { return body_; }

private:
    SymbolView* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    TextBlock* body_ = nullptr;
};

/// A wizard's footer: a text button going back a step (shown from step 2 on; hidden it takes no
/// space), flexible space, and the primary button, which goes on a step or, on the last step,
/// runs `onFinish`. Its title and look change with the step (`setPrimary`).
class WizardFooter : public QWidget {
    Q_OBJECT
public:
    WizardFooter(const QString& backTitle, WizardStepModel& model, std::function<void()> onFinish,
                 QWidget* parent = nullptr);

    /// The look of a primary button: white text on `fill`, corners of radius 8, padded
    /// `horizontalPadding` left and right and 8 top and bottom.
    static ChipLook primaryLook(const QColor& fill, int horizontalPadding);

    /// Shows the back button from step 2 on, and the primary button with this title and look.
    void showStep(const QString& primaryTitle, const ChipLook& primaryLook);

    PlainButton* backButton() const { return back_; }
    PlainButton* primaryButton() const { return primary_; }

private:
    WizardStepModel& model_;
    PlainButton* back_;
    PlainButton* primary_;
};

/// Makes `sheet` a white page of exactly `size` and gives it its column, inset on every edge.
QVBoxLayout* sheetColumn(QWidget* sheet, QSize size, int insetPixels, int spacingPixels);

/// The text colour of wizard titles and the default text of the sheets: the sheets are white
/// whatever the desktop's colour scheme, so their text is always dark.
QColor sheetTextColor();

}  // namespace vanto

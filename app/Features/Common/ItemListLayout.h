#pragma once

#include <QLayout>
#include <QList>

namespace vanto {

/// The item bookkeeping of a custom layout: its items in the order added, deleted with it.
/// Layouts derive from it and place the items in `setGeometry`.
class ItemListLayout : public QLayout {
    Q_OBJECT
public:
    using QLayout::QLayout;
    ~ItemListLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < items_.size() ? items_[index] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    int count() const override { return static_cast<int>(items_.size()); }

protected:
    const QList<QLayoutItem*>& items() const { return items_; }

private:
    QList<QLayoutItem*> items_;
};

}  // namespace vanto

#pragma once

#include "Messages.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class TZtGrid;

using TZtGridNotifyEvent = std::function<void(TZtGrid* Sender, int ACol, int ARow)>;

// A self-drawn grid of text cells. A row is one line of Rows; its cells are the fields of the line split by
// Separator, so the owner may read and change whole rows directly.
class TZtGrid : public MessageWindow<QWidget> {
public:
    explicit TZtGrid(QWidget* parent = nullptr);
    ~TZtGrid() override;

    // The stored text of a cell, trimmed; empty for a row or field that does not exist.
    virtual QString GetCell(int ACol, int ARow) const;
    // Stores a cell, adding lines as needed; repaints and fires OnChange.
    virtual void SetCell(int ACol, int ARow, const QString& Value);

    // The grid's own lines. Changing them directly neither repaints nor fires OnChange.
    QStringList& Rows() { return RowList; }
    const QStringList& Rows() const { return RowList; }

    QChar Separator = u'\t';
    TZtGridNotifyEvent OnChange;

protected:
    void WndProc(int msg, std::int32_t wParam, std::int32_t lParam) override;

private:
    QStringList RowList;
};

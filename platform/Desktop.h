#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

struct OpenDialogOptions {
    QString Title;
    QString DefaultSuffix;
    // Filters as "Description (*.a *.b)" or "Description (*.a;*.b)"; the first is selected.
    QStringList Filters;
};

// The parts of the desktop that the program asks for: dialogs, message boxes, the bell, a pause.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<QString> ExecuteOpenDialog(QWidget* parent, const OpenDialogOptions& options) = 0;
    // The file to write a PDF document to, or nothing when the user cancelled.
    virtual std::optional<QString> ExecuteSavePdfDialog() = 0;
    // The page to open of a document of pageCount pages, from 0 (the first is offered), or nothing when the user
    // cancelled; sizeText tells the size of a page by its index. A desktop without the dialog cancels.
    virtual std::optional<int> ExecutePageDialog(QWidget* parent, int pageCount,
                                                 const std::function<QString(int)>& sizeText);
    // The password of the document fileName, or nothing when the user cancelled; again when the last one given was
    // wrong. A desktop without the dialog cancels.
    virtual std::optional<QByteArray> ExecutePasswordDialog(QWidget* parent, const QString& fileName, bool again);
    // Brings the program's windows to the front and shows a modal error box with one OK button.
    virtual void ShowErrorBox(const QString& caption, const QString& text) = 0;
    virtual void Beep() = 0;
    // Blocks the thread; nothing is handled meanwhile.
    virtual void Pause(int milliseconds) = 0;
};

class QtDesktop : public Desktop {
    Q_DECLARE_TR_FUNCTIONS(QtDesktop)

public:
    QtDesktop();
    std::optional<QString> ExecuteOpenDialog(QWidget* parent, const OpenDialogOptions& options) override;
    std::optional<QString> ExecuteSavePdfDialog() override;
    std::optional<int> ExecutePageDialog(QWidget* parent, int pageCount,
                                         const std::function<QString(int)>& sizeText) override;
    std::optional<QByteArray> ExecutePasswordDialog(QWidget* parent, const QString& fileName, bool again) override;
    void ShowErrorBox(const QString& caption, const QString& text) override;
    void Beep() override;
    void Pause(int milliseconds) override;
};

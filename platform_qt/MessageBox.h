#pragma once
// Modal message boxes of the window program, and the seam through which
// tests answer them without showing anything.
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace vantrel {

// Shows a modal box and returns the button the user chose (the escape
// button when the box is closed otherwise). owner may be null: the box then
// has no owner. Must run on the user-interface thread.
QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

// A box with the information icon and OK; text and caption from the string
// table (caption usually IDS_WARNING). Returns when it is dismissed.
void ShowMessage(QWidget* owner, int textId, int captionId);
void ShowMessageText(QWidget* owner, const std::u16string& text, int captionId);

// While an object of this class lives, ShowMessageBox shows nothing: it
// records each box and returns the next queued answer, or the default button
// (OK when there is none) once the queue is empty. Tests only; one at a time.
class CMessageBoxAnswers {
public:
    struct Box {
        QWidget* owner;
        QMessageBox::Icon icon;
        QString caption;
        QString text;
    };

    CMessageBoxAnswers();
    ~CMessageBoxAnswers();
    CMessageBoxAnswers(const CMessageBoxAnswers&) = delete;
    CMessageBoxAnswers& operator=(const CMessageBoxAnswers&) = delete;

    void Queue(QMessageBox::StandardButton answer) { answers.push_back(answer); }
    const std::vector<Box>& Shown() const { return shown; }

private:
    friend QMessageBox::StandardButton ShowMessageBox(QWidget*, QMessageBox::Icon, const QString&,
                                                      const QString&, QMessageBox::StandardButtons,
                                                      QMessageBox::StandardButton);
    std::vector<QMessageBox::StandardButton> answers;
    std::vector<Box> shown;
};

}  // namespace vantrel

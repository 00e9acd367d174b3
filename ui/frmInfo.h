// The About dialog (TForm4).
#pragma once

#include <QDialog>

class IDialogs;
class QLabel;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(IDialogs& dialogs, QWidget* parent = nullptr);

    void FlatButton1Click();

private:
    // Held by reference, so the IDialogs passed in must outlive this dialog.
    IDialogs& dialogs_;
};

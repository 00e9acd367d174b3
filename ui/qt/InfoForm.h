// The About dialog (TForm4).
#pragma once

#include <QDialog>
#include <QLabel>

#include "ui/qt/QtControls.h"
#include "ui/forms/frmInfo.h"

class QFrame;
class QPushButton;

namespace QtUi {

// A link label: black, blue and underlined while the pointer is over it; pressing any
// mouse button on it reports its target.
class TURLLabel : public QLabel {
    Q_OBJECT
public:
    TURLLabel(const QString& caption, const QString& target, QWidget* parent = nullptr);

    const QString& Target() const { return target_; }

signals:
    void Pressed(const QString& target);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setHot(bool hot);

    QString target_;
};

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(Forms::IDialogs& dialogs, QWidget* parent = nullptr);

    // Controls, named as their objectName.
    QLabel* Image1 = nullptr;      // banner, 250 x 50
    QFrame* FlatPanel1 = nullptr;  // holds the labels
    QLabel* Label1 = nullptr;      // product, version and date
    QLabel* Label2 = nullptr;      // authorship
    QLabel* Label6 = nullptr;      // earlier version
    QLabel* Label3 = nullptr;      // acknowledgement, first line
    QLabel* Label4 = nullptr;      // acknowledgement, second line
    QLabel* Label5 = nullptr;      // "For further information refer to"
    TURLLabel* URLLabel1 = nullptr;  // readme.htm
    TURLLabel* URLLabel2 = nullptr;  // e-mail address
    TURLLabel* URLLabel3 = nullptr;  // web address
    QLabel* Image2 = nullptr;      // logo, 180 x 75
    QPushButton* FlatButton1 = nullptr;  // "&OK"

    // The handler, in the form logic (ui/forms/frmInfo.h).
    void FlatButton1Click() { logic_.FlatButton1Click(); }

    // The readme beside the program in programDir, or else in the installed layout
    // (programDir/../share/doc/tagvane); the first when neither exists.
    static QString ReadmePath(const QString& programDir);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void centreLines();
    void openLink(const QString& target);

    Forms::IDialogs& dialogs_;
    QtControls::TSystem system_;
    Forms::TForm4 logic_;
    bool closingByOk_ = false;
};

}  // namespace QtUi

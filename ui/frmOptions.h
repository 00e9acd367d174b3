// The Options dialog (TForm3): default folder, auto-save, shell extension, registry removal.
#pragma once

#include <QDialog>
#include <functional>

class IDialogs;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// What the Options dialog asks of the main window.
struct TOptionsHost {
    std::function<void()> EnableShellExtension;
    std::function<void()> DisableShellExtension;
    // Sets the initial folder of the main window's file-open dialog.
    std::function<void(const QString&)> SetOpenDialogFolder;
};

class TForm3 : public QDialog {
    Q_OBJECT
public:
    TForm3(IDialogs& dialogs, TOptionsHost host, QWidget* parent = nullptr);

    // Controls, named as their objectName.
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;      // default folder
    QPushButton* Button2 = nullptr;  // "..."
    QPushButton* Button3 = nullptr;  // "&OK"
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // "auto-save MP3Tag" (AutoTag)
    QCheckBox* CheckBox1 = nullptr;  // "enable Tagvane shell extension" (ShellExt)
    QPushButton* Button1 = nullptr;  // "remove from Registry"

    void Edit1Exit();
    void Button2Click();
    void Button3Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void connectHandlers();

    IDialogs& dialogs_;
    TOptionsHost host_;
};

// The Options dialog (TForm3): default folder, auto-save, shell extension, registry removal.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "ui/forms/frmOptions.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace QtUi {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    TForm3(Forms::IDialogs& dialogs, Forms::TOptionsHost host, QWidget* parent = nullptr);
    ~TForm3() override;

    // Controls, named as their objectName.
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;      // default folder
    QPushButton* Button2 = nullptr;  // "..."
    QPushButton* Button3 = nullptr;  // "&OK"
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // "auto-save MP3Tag" (AutoTag)
    QCheckBox* CheckBox1 = nullptr;  // "enable Tagvane shell extension" (ShellExt)
    QPushButton* Button1 = nullptr;  // "remove from Registry"
    QComboBox* ComboBox1 = nullptr;  // "Tag code page:" (CodePage)
    QCheckBox* CheckBox3 = nullptr;  // "also update ID3v2 tags" (UpdateID3v2)

    // The handlers, in the form logic (ui/forms/frmOptions.h); the controls' events run
    // them under the guard, these calls do not.
    void Edit1Exit() { logic_.Edit1Exit(); }
    void Button2Click() { logic_.Button2Click(); }
    void Button3Click() { logic_.Button3Click(); }
    void CheckBox1Click() { logic_.CheckBox1Click(); }
    void CheckBox2Click() { logic_.CheckBox2Click(); }
    void CheckBox3Click() { logic_.CheckBox3Click(); }
    void Button1Click() { logic_.Button1Click(); }
    Forms::TForm3& Logic() { return logic_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Forms::TForm3 logic_;
    std::vector<std::unique_ptr<Forms::TControl>> controls_;
};

}  // namespace QtUi

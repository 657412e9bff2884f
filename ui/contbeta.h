// The contributors / beta-testers box.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm2;
}

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    // Needs the complete Ui class to delete `ui_`, so its body is in the source file.
    ~TForm2() override;

    void OKButtClick();

    Ui::TForm2* form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::TForm2> ui_;
};

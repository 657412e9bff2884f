// The contributors / beta-testers box.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ContributorsWindow;
}

class ContributorsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ContributorsWindow(QWidget* parent = nullptr);
    ~ContributorsWindow() override;

    void OKButtClick();

    Ui::ContributorsWindow* form() const { return ui_.get(); }

private:
    // unique_ptr needs the complete type to delete the form, so the destructor is only declared in
    // this header.
    std::unique_ptr<Ui::ContributorsWindow> ui_;
};

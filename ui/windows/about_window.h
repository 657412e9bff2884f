// The About box.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutWindow;
}

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

    void Button1Click();

    Ui::AboutWindow* form() const { return ui_.get(); }

private:
    // The form's type is only declared here, so the destructor must be defined where it is
    // complete.
    std::unique_ptr<Ui::AboutWindow> ui_;
};

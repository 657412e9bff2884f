// The About box.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutTessaphon;
}

class TAboutTessaphon : public QDialog {
    Q_OBJECT
public:
    explicit TAboutTessaphon(QWidget* parent = nullptr);
    // Defined in the source file, where the Ui class is complete, because deleting `ui_` needs
    // that.
    ~TAboutTessaphon() override;

    void Button1Click();

    Ui::TAboutTessaphon* form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::TAboutTessaphon> ui_;
};

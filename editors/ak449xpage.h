#pragma once

#include <QWidget>

#include <memory>

class ParamTree;

namespace Ui {
class Ak449xPage;
}

// The filters of the AK449x DAC, one per channel pair. Filled when first
// shown.
class Ak449xPage : public QWidget
{
    Q_OBJECT

public:
    explicit Ak449xPage(ParamTree *tree, QWidget *parent = nullptr);
    ~Ak449xPage() override;

    // Makes the form and binds it; once.
    void fill();

private:
    ParamTree *m_tree;
    std::unique_ptr<Ui::Ak449xPage> m_form;
};

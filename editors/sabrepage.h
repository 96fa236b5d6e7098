#pragma once

#include <QWidget>

#include <memory>

class ParamTree;

namespace Ui {
class SabrePage;
}

// The settings of the Sabre DAC: its filter and the harmonic corrections.
// Filled when first shown.
class SabrePage : public QWidget
{
    Q_OBJECT

public:
    explicit SabrePage(ParamTree *tree, QWidget *parent = nullptr);
    ~SabrePage() override;

    // Makes the form and binds it; once.
    void fill();

private:
    ParamTree *m_tree;
    std::unique_ptr<Ui::SabrePage> m_form;
};

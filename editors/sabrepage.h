#pragma once

#include <QWidget>

#include <memory>

class ParamTree;
class QLabel;
class QVBoxLayout;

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
    // The hidden label that holds the DAC model the device reports; it is
    // there from the start, before the page is filled.
    QLabel *dacModelLabel() const { return m_dacModelLabel; }

private:
    ParamTree *m_tree;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_dacModelLabel = nullptr;
    std::unique_ptr<Ui::SabrePage> m_form;
};

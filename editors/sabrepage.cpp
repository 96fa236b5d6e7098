#include "editors/sabrepage.h"
#include "ui_sabrepage.h"

#include "editors/dacbinding.h"
#include "editors/pagesupport.h"
#include "widgets/customcombobox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/customslider.h"
#include "widgets/parameterbinding.h"

#include <QBoxLayout>
#include <QLabel>

SabrePage::SabrePage(ParamTree *tree, QWidget *parent)
    : QWidget(parent)
    , m_tree(tree)
{
    PageSupport::addFormColumn(this, QStringLiteral("sabre"));
}

SabrePage::~SabrePage() = default;

void SabrePage::fill()
{
    if (m_form)
        return;
    m_form = std::make_unique<Ui::SabrePage>();
    auto *contents = new QWidget(this);
    m_form->setupUi(contents);
    qobject_cast<QBoxLayout *>(layout())->insertWidget(0, contents);
    Ui::SabrePage *form = m_form.get();
    PageSupport::useCustomPopup(form->sabreFilterSettingsValue);
    DacBinding::bindSabre(*m_tree, form->sabreFilterSettingsValue, form->sabre2ndHarmonicValue,
                          form->sabre2ndHarmonicSlider, form->sabre3rdHarmonicValue,
                          form->sabre3rdHarmonicSlider);
    // The harmonics run both ways from 0, as a share of the DAC's full
    // correction: the sliders fill from 0 and the fields name unit and range.
    const struct
    {
        CustomDoubleSpinBox *value;
        CustomSlider *slider;
        QLabel *range;
        const char *name;
    } harmonics[] = {
        {form->sabre2ndHarmonicValue, form->sabre2ndHarmonicSlider, form->sabre2ndHarmonicRange,
         "2nd"},
        {form->sabre3rdHarmonicValue, form->sabre3rdHarmonicSlider, form->sabre3rdHarmonicRange,
         "3rd"},
    };
    for (const auto &harmonic : harmonics) {
        const QString range = QStringLiteral("\u2212%1 % to +%2 %")
                                  .arg(-harmonic.value->minimum(), 0, 'f', 0)
                                  .arg(harmonic.value->maximum(), 0, 'f', 0);
        const QString toolTip =
            QStringLiteral("%1 harmonic correction, %2").arg(QLatin1String(harmonic.name), range);
        harmonic.value->setSuffix(QStringLiteral(" %"));
        harmonic.value->setToolTip(toolTip);
        harmonic.slider->setToolTip(toolTip);
        harmonic.slider->setFillFromCentre(true);
        harmonic.range->setText(range);
    }
}

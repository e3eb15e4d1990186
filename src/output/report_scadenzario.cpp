/*
 * Builds the whole-register print report as plain data. Small helpers make grey Courier captions,
 * grey horizontal rules and data boxes bound to named fields. makeQRSTScad then assembles these
 * into a title band and a detail band. Each element is built and returned by value and copied into
 * its band's list, so the returned Report holds all of its elements itself. The rule width of
 * 190.24 is slightly wider than the band width of 189.97.
 */
#include "output/report_scadenzario.h"

namespace output {
namespace {

using namespace platform::report;

constexpr std::uint32_t kGrey = 0x808080;

FontFace courier(double points, bool bold = false)
{
    return FontFace{"Courier New", points, bold};
}

// A column caption in grey 9-point Courier. autoSize is true for the three left-aligned captions.
// The centred Attivo and Passivo captions keep it false and take the 17.46 width at the same left
// edges (152.40 and 171.45) as the amount boxes below them.
Element label(const char* name, double left, double top, double width, double height, Alignment alignment,
              const char* caption, bool autoSize)
{
    Element e;
    e.name = name;
    e.kind = ElementKind::Label;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    e.alignment = alignment;
    e.font = courier(9);
    e.color = ColorSpec::fromRgb(kGrey);
    e.caption = caption;
    e.autoSize = autoSize;
    return e;
}

Element line(const char* name, double top)
{
    Element e;
    e.name = name;
    e.kind = ElementKind::HorizontalLine;
    e.left = 0.00;
    e.top = top;
    e.width = 190.24;
    e.height = 2.38;
    e.color = ColorSpec::fromRgb(kGrey);
    e.penWidthPx = 2;
    return e;
}

// A box bound to `field` on the detail line, drawn in window-text colour. It sits at top 0 with
// height 4.50, inside the 5.03-high detail band. referenceWidthPx is passed through as given for
// each column.
Element dataText(const char* name, const char* field, double left, double width, int referenceWidthPx,
                 Alignment alignment)
{
    Element e;
    e.name = name;
    e.kind = ElementKind::DataText;
    e.left = left;
    e.top = 0.00;
    e.width = width;
    e.height = 4.50;
    e.alignment = alignment;
    e.font = courier(9);
    e.color = ColorSpec::windowTextColor();
    e.fieldName = field;
    e.referenceWidthPx = referenceWidthPx;
    return e;
}

// An amount box holds nine characters: a million or more would lose its
// last digits, so amounts print whole, condensed to the box.
Element amountText(const char* name, const char* field, double left)
{
    Element e = dataText(name, field, left, 17.20, 65, Alignment::Right);
    e.neverCut = true;
    return e;
}

} // namespace

Report makeQRSTScad()
{
    Report r;
    r.name = "QRSTScad";
    r.title = kReportTitle;
    r.defaultFont = FontFace{"Arial", 10, false};

    Band title;
    title.name = "QRBand1";
    title.kind = BandKind::Title;
    title.height = 23.55;
    title.width = 189.97;
    // The heading replaces the label defaults: 12-point bold instead of 9-point, and window-text
    // colour instead of grey.
    Element tipo = label("QRLTipo", 0.00, 9.26, 189.18, 5.03, Alignment::Center, "STAMPA SCADENZARIO: Totale", false);
    tipo.font = courier(12, true);
    tipo.color = ColorSpec::windowTextColor();
    title.elements = {
        tipo,
        line("QRShape2", 14.82),
        label("QRLabel3", 0.00, 16.93, 15.08, 4.50, Alignment::Left, "Scadenza", true),
        label("QRLabel4", 21.17, 16.93, 20.64, 4.50, Alignment::Left, "Descrizione", true),
        label("QRLabel5", 95.25, 16.93, 52.12, 4.50, Alignment::Left, "Numero/Data/Totale Documento", true),
        label("QRLabel6", 152.40, 16.93, 17.46, 4.50, Alignment::Center, "Attivo", false),
        label("QRLabel7", 171.45, 16.93, 17.46, 4.50, Alignment::Center, "Passivo", false),
        line("QRShape1", 21.17),
    };

    // The left edges follow the captions. Scadenza is at 0, Descrizione at 21.17, and Attivo and
    // Passivo at 152.40 and 171.45. The number, date and total boxes (94.46, 112.71, 131.23) share
    // the single Numero/Data/Totale caption that starts at 95.25.
    Band detail;
    detail.name = "QRBand2";
    detail.kind = BandKind::Detail;
    detail.height = 5.03;
    detail.width = 189.97;
    detail.elements = {
        dataText("QRDBText1", "d_scadenza", 0.00, 21.43, 81, Alignment::Left),
        dataText("QRDBText2", "descrizione", 21.17, 72.23, 273, Alignment::Left),
        dataText("QRDBText3", "n_documento", 94.46, 15.88, 60, Alignment::Right),
        dataText("QRDBText4", "data_documento", 112.71, 18.79, 71, Alignment::Left),
        amountText("QRDBText5", "t_documento", 131.23),
        amountText("QRDBText6", "importo_attivo", 152.40),
        amountText("QRDBText7", "importo_passivo", 171.45),
    };

    // The bands go in the order title, then detail.
    r.bands = {title, detail};
    return r;
}

} // namespace output

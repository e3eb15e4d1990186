/*
 * Offers to copy a tools/run.sh copy's register, when RunScriptRegisterFor finds one, into this
 * program's register folder before the register is read, and then tells in a plain-text box where
 * each register is. The question comes first and the end check next. Then one of three things
 * follows: a notice that the new register is empty, an error box when the copy fails, or a notice
 * that the copy is now in use.
 */
#include "app/run_script_register_offer.h"

#include <QMessageBox>

#include "app/question_box.h"
#include "data/program_files.h"
#include "data/run_script_register.h"
#include "platform/qt/app/application.h"
#include "platform/qt/app/error_box.h"

namespace {

bool askToUse(const std::string& found, const std::string& here)
{
    const QString text = QString::fromUtf8(
        "Questo programma tiene il registro delle scadenze in \"" + here + "\", dove non c'è ancora.\n\n"
        "C'è però il registro di una copia installata con tools/run.sh: \"" + found + "\".\n\n"
        "Usarlo qui? Viene copiato; l'originale resta dov'è, com'è.\n\n"
        "Rispondendo No, il programma parte con un registro vuoto in \"" + here + "\".");
    return AskYesNo(text);
}

void tell(const std::string& text)
{
    QMessageBox box(QMessageBox::Information, platform::qt::applicationTitle(), QString::fromUtf8(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void OfferRunScriptRegister(const std::string& registerFolder, const std::function<bool()>& endRequested)
{
    const std::optional<std::string> found = RunScriptRegisterFor(registerFolder);
    if (!found) return;
    const std::string here = registerFolder + DataFileName;
    const bool use = askToUse(*found, here);
    // Checked after the question, which waits in its own event loop: a run ended from outside
    // meanwhile copies nothing and shows no further box.
    if (endRequested && endRequested()) return;
    if (!use) {
        tell("Il registro di questo programma è \"" + here + "\" (nuovo, vuoto).\n"
             "Quello della copia installata con tools/run.sh resta in \"" + *found + "\".");
        return;
    }
    // A non-empty string from CopyRegisterInto is the failure text; the run then goes on with an
    // empty register.
    if (const std::string failure = CopyRegisterInto(*found, registerFolder); !failure.empty()) {
        platform::qt::showErrorBox("Il registro \"" + *found + "\" non è stato copiato in \"" + here + "\": " + failure
                                   + "\nIl programma parte con un registro vuoto; l'originale resta com'era.");
        return;
    }
    tell("Il registro è stato copiato in \"" + here + "\": da ora il programma usa quello.\n"
         "L'originale resta in \"" + *found + "\", com'era, e non viene più aggiornato.");
}

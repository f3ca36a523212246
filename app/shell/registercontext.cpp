/*
 * Creates the commands other modules connect to, each with its caption and an object name by which
 * it can be looked up. RegisterActions is the QObject parent of the actions, so they are deleted
 * with it.
 */
#include "registercontext.h"

#include "named.h"

#include <QAction>

namespace shell {

namespace {

QAction *action(QObject *owner, const QString &text, const char *name)
{
    return named(new QAction(text, owner), name);
}

}  // namespace

// The pointers are const and must be set in this list. Some object names differ from the member
// names, so a lookup has to use the strings given here.
RegisterActions::RegisterActions(QObject *parent)
    : QObject(parent), newVoucher(action(this, QStringLiteral("Nový doklad"), "newVoucher")),
      printVoucher(action(this, QStringLiteral("Tisk dokladu"), "printVoucher")),
      printSelection(action(this, QStringLiteral("Tisk výběru"), "printSelection")),
      printCashBook(action(this, QStringLiteral("tisk výběru jako Pokladní kniha"), "tiskvbrujakoPokladnkniha1")),
      createReversal(action(this, QStringLiteral("vytvořit storno k dokladu"), "vytvoitstornokdokladu1")),
      cancelLastVoucher(action(this, QStringLiteral("zrušit poslední doklad"), "zruitposledndoklad1")),
      openTypeDefinitions(action(this, QStringLiteral("definice typů dokladů"), "openTypeDefinitions"))
{
}

}  // namespace shell

#include "app/aboutBox.h"

#include "app/appContext.h"

TAboutBox::TAboutBox(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
}

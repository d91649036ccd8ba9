#include "app/form1.h"

#include "app/appContext.h"

TForm1::TForm1(AppContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Простой графический просмотрщик JPG-файлов"));
}

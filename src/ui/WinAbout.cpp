/*
 * An about dialog built once in the constructor. Its labels are filled from m_global each time it
 * is shown, and clicks on the link are handed to platform::OpenWithDesktop.
 */
#include "ui/WinAbout.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/GlobalUnit.h"
#include "platform/Shell.h"

namespace reelsmith::ui {

TfrmAbout::TfrmAbout(const app::TGlobalObject& global, QWidget* parent)
    : QDialog(parent), m_global(global), m_title(new QLabel(this)), m_link(new QLabel(this)) {
  setWindowTitle("About");
  setAccessibleName("About");
  resize(340, 187);

  QFont titleFont = m_title->font();
  // The title is 1.4 times the label's default point size, in bold.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  titleFont.setBold(true);
  m_title->setFont(titleFont);
  m_title->setAlignment(Qt::AlignCenter);
  m_link->setAlignment(Qt::AlignCenter);
  m_link->setTextFormat(Qt::RichText);
  m_link->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // The label does not open links itself; each activation goes through this lambda.
  connect(m_link, &QLabel::linkActivated, this, [](const QString& url) { platform::OpenWithDesktop(url.toStdString()); });

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
  ok->setAccessibleName("Ok");
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(m_title);
  layout->addWidget(m_link);
  layout->addStretch(1);
  layout->addWidget(buttons);
}

void TfrmAbout::showEvent(QShowEvent* event) {
  // The title and version text are joined with no separator, and trimming removes the surrounding
  // blanks.
  const QString title = QString::fromStdString(m_global.ProductTitle() + m_global.VersionText());
  m_title->setText(title.trimmed());
  m_title->setAccessibleName(m_title->text());
  const QString url = QString::fromStdString(m_global.WebsiteUrl());
  // The escaped address fills both %1 markers, so the link's text is its own target.
  m_link->setText(QString("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
  m_link->setAccessibleName(url);
  QDialog::showEvent(event);
}

}  // namespace reelsmith::ui

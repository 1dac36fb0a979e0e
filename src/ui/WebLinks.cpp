#include "ui/WebLinks.h"

#include <QUrl>

namespace reelsmith::ui {
namespace {

// Sites whose share pages are gone are left out: the share page of a
// closed site has no successor to open.
const TShareSite kShareSites[] = {
    {"Facebook", "https://www.facebook.com/sharer/sharer.php?u=%1", 'f', QColor(0x18, 0x77, 0xf2)},
    {"Twitter", "https://x.com/intent/tweet?url=%1", 'X', QColor(0x14, 0x17, 0x1a)},
    // The bookmarks of the closed Delicious moved to Pinboard.
    {"Delicious", "https://pinboard.in/add?url=%1", 'D', QColor(0x31, 0x99, 0xff)},
    {"Digg", "https://digg.com/submit?url=%1", 'd', QColor(0x26, 0x26, 0x26)},
    {"Reddit", "https://www.reddit.com/submit?url=%1", 'r', QColor(0xff, 0x45, 0x00)},
};

}  // namespace

std::span<const TShareSite> ShareSites() { return kShareSites; }

std::string ShareAddress(const TShareSite& site, const std::string& websiteUrl) {
  const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(websiteUrl)));
  return QString(site.address).arg(encoded).toStdString();
}

std::string SupportUrl(const std::string& websiteUrl) {
  return websiteUrl + (websiteUrl.ends_with('/') ? "" : "/") + "support/";
}

}  // namespace reelsmith::ui

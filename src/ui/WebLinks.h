// The web pages the main window opens besides the product's own: the
// support page and the share pages that pass the product's address to a
// social site.
#pragma once

#include <QColor>
#include <QString>

#include <span>
#include <string>

namespace reelsmith::ui {

struct TShareSite {
  const char* hint;  // the button's hint and accessible name
  // The share page; "%1" stands for the product's address, percent-encoded.
  const char* address;
  char letter;  // drawn on the button
  QColor colour;
};

// The share buttons, in the order they are shown.
std::span<const TShareSite> ShareSites();

// The share page of `site` for the product's address.
std::string ShareAddress(const TShareSite& site, const std::string& websiteUrl);

// The support and contact page, below the product's web page.
std::string SupportUrl(const std::string& websiteUrl);

}  // namespace reelsmith::ui

// The common base of the media components (logger, probe, converter,
// player): a free "About" text with no effect, a read-only version text that
// each component fixes for itself, and a virtual destructor.
//
// Sender convention: every event of a component passes the component itself
// as its first argument, typed as this base, so that a handler shared by
// several components can tell them apart by address.
#pragma once

#include <string>
#include <utility>

namespace reelsmith::component {

class TFFBaseComponent {
 public:
  TFFBaseComponent() = default;
  virtual ~TFFBaseComponent() = default;

  const std::string& About() const { return m_about; }
  void SetAbout(const std::string& text) { m_about = text; }

  // Empty for a component that has no version of its own.
  const std::string& Version() const { return m_version; }

 protected:
  explicit TFFBaseComponent(std::string version) : m_version(std::move(version)) {}

 private:
  std::string m_about;
  std::string m_version;
};

}  // namespace reelsmith::component

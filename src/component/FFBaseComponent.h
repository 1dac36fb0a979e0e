// The common base of the media components (logger, probe, converter,
// player): a free "About" text with no effect, and a virtual destructor so
// that a component passed as an event's sender can be compared by address.
#pragma once

#include <string>

namespace reelsmith::component {

class TFFBaseComponent {
 public:
  virtual ~TFFBaseComponent() = default;

  const std::string& About() const { return m_about; }
  void SetAbout(const std::string& text) { m_about = text; }

 private:
  std::string m_about;
};

}  // namespace reelsmith::component

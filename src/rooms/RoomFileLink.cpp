/*
 * Tracks what is known of the file's form as a small state machine, so that the room's form is
 * made only when it must be kept or compared.
 */
#include "rooms/RoomFileLink.h"

#include <utility>

void RoomFileLink::Read()
{
  m_Known = Known::AsRead;
  m_Form.clear();
  m_ReadsBack = true;
}

void RoomFileLink::Holds(std::string form)
{
  m_Known = Known::Form;
  m_Form = std::move(form);
  m_ReadsBack = true;
}

void RoomFileLink::Wrote(std::string text)
{
  // Must come before Holds, which moves the text away.
  m_Seen.Took(text);
  Holds(std::move(text));
}

void RoomFileLink::KeepForm(const FormMaker& form)
{
  if (m_Known != Known::AsRead)
    return;
  m_Form = form();
  m_Known = Known::Form;
}

void RoomFileLink::ChangedUnread()
{
  m_Known = Known::Nothing;
  m_Form.clear();
}

void RoomFileLink::FormChanged(std::string form)
{
  // While AsRead, a later KeepForm makes the form from the room as changed.
  if (m_Known == Known::Form)
    m_Form = std::move(form);
}

const std::string* RoomFileLink::Form() const
{
  return m_Known == Known::Form ? &m_Form : nullptr;
}

bool RoomFileLink::HoldsOwnChanges(const FormMaker& form) const
{
  switch (m_Known)
  {
  case Known::Nothing: return true;
  case Known::AsRead: return false;
  case Known::Form: break;
  }
  return form() != m_Form;
}

bool RoomFileLink::HasUnsavedChanges(const FormMaker& form) const
{
  // A file that does not read back answers without making a form.
  return !m_ReadsBack || HoldsOwnChanges(form);
}

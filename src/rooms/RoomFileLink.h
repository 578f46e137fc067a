#pragma once
#include "core/SeenBytes.h"

#include <functional>
#include <string>

// How a room stands to its file: where the file is, what the room knows of
// what the file holds, and whether the file still reads back as the room.
//
// What the file holds is known as the room's own saved form (the text the
// room writes, Room::SavedForm), in one of three ways: nothing is known (the
// room never read nor wrote its file, or the file changed on disk and was
// not read again), the room holds what it read (no form taken yet: taking
// one costs a whole write of the room, so it is taken only before the
// room's first change), or the form itself.
class RoomFileLink
{
public:
  // Makes the form the file holds, when it must be taken or compared.
  using FormMaker = std::function<std::string()>;

  // The path of the file; empty for a room without one.
  const std::string& Path() const { return m_Path; }
  void SetPath(std::string path) { m_Path = std::move(path); }

  // The room was read whole from its file: it holds what the file holds.
  void Read();
  // The file holds this form: what the room's file reads as.
  void Holds(std::string form);
  // The room wrote its file: it holds `text`, as form and as bytes.
  void Wrote(std::string text);
  // Keeps the form the file holds before the room's first change after a
  // read (`form` makes it); does nothing when the form is known already or
  // nothing is known.
  void KeepForm(const FormMaker& form);
  // The file changed on disk and was not read again: what it holds is not
  // known until the room writes it or reads it again.
  void ChangedUnread();
  // The file does not read back as the room (cut short, unreadable or gone,
  // and the room kept what it held): the room counts as unsaved until it
  // writes its file, though it holds no change of its own.
  void DoesNotReadBack() { m_ReadsBack = false; }

  // What the file holds changed with the room in one step (an archetype's
  // new name in both, or kept objects taking the archetype that came, as
  // the file read now gives them): the form it holds, when known, becomes
  // `form`; nothing else changes (a file that does not read back still
  // does not).
  void FormChanged(std::string form);

  // The form the file holds, when known; null otherwise.
  const std::string* Form() const;
  // True when the room (whose form `form` makes) holds changes that its
  // file does not: nothing is known of the file, or the form differs from
  // the one the file holds (a change undone counts as none).
  bool HoldsOwnChanges(const FormMaker& form) const;
  // HoldsOwnChanges, or a file that does not read back.
  bool HasUnsavedChanges(const FormMaker& form) const;

  // The file's bytes as the room last took them (read, written, or found
  // not to read back), or those the person chose to keep the room's changes
  // over (Util::SeenBytes::KeepOver).
  Util::SeenBytes& Seen() { return m_Seen; }
  const Util::SeenBytes& Seen() const { return m_Seen; }
  // True when the file holds other bytes than those seen: another program
  // or game saved it since.
  bool ChangedSince() const { return m_Seen.ChangedSince(m_Path); }

private:
  enum class Known
  {
    Nothing,
    AsRead,
    Form,
  };

  std::string m_Path;
  Known m_Known = Known::Nothing;
  // The form the file holds while m_Known is Form.
  std::string m_Form;
  bool m_ReadsBack = true;
  Util::SeenBytes m_Seen;
};

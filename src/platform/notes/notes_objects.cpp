#include "platform/notes/notes_objects.h"

#include <algorithm>
#include <cctype>

#include "common/text/ascii_case.h"
#include "platform/notes/notes_error.h"

namespace harvelo::notes {

NotesValue NotesObject::invoke(std::string_view member, std::vector<NotesValue>& args) {
  return dispatch(text::asciiLower(member), args);
}

NotesValue NotesObject::invoke(std::string_view member) {
  std::vector<NotesValue> none;
  return invoke(member, none);
}

void NotesObject::expectArgs(const std::string& member, const std::vector<NotesValue>& args,
                             std::size_t count) const {
  if (args.size() != count) {
    throw NotesError(std::string(className()) + "." + member + " takes " + std::to_string(count) +
                     " argument(s), not " + std::to_string(args.size()));
  }
}

std::string NotesObject::textArg(const std::string& member, const std::vector<NotesValue>& args,
                                 std::size_t index) const {
  const NotesValue& value = args.at(index);
  if (value.isArray() || value.isObject()) {
    throw NotesError(std::string(className()) + "." + member + ": argument " + std::to_string(index + 1) +
                     " must be text, not " + value.kindName());
  }
  return value.toText();
}

void NotesObject::unknownMember(const std::string& member) const {
  throw NotesError(std::string(className()) + " has no member \"" + member + "\"");
}

NotesValue NotesSession::dispatch(const std::string& member, std::vector<NotesValue>& args) {
  if (member == "initialize") {
    // Notes allows Initialize without a password (it then asks for one); here that means an empty one.
    if (args.size() > 1) expectArgs(member, args, 1);
    initialize(args.empty() ? std::string() : textArg(member, args, 0));
    return {};
  }
  if (member == "getdatabase") {
    expectArgs(member, args, 2);
    return NotesValue(std::static_pointer_cast<NotesObject>(getDatabase(textArg(member, args, 0),
                                                                         textArg(member, args, 1))));
  }
  unknownMember(member);
}

NotesValue NotesDatabase::dispatch(const std::string& member, std::vector<NotesValue>& args) {
  if (member == "isopen") {
    expectArgs(member, args, 0);
    return NotesValue(isOpen());
  }
  if (member == "getview") {
    expectArgs(member, args, 1);
    return NotesValue(std::static_pointer_cast<NotesObject>(getView(textArg(member, args, 0))));
  }
  unknownMember(member);
}

NotesValue NotesView::dispatch(const std::string& member, std::vector<NotesValue>& args) {
  if (member == "entrycount") {
    expectArgs(member, args, 0);
    return NotesValue(static_cast<double>(entryCount()));
  }
  if (member == "getfirstdocument") {
    expectArgs(member, args, 0);
    return NotesValue(std::static_pointer_cast<NotesObject>(getFirstDocument()));
  }
  if (member == "getnextdocument") {
    expectArgs(member, args, 1);
    const auto* document =
        args[0].isObject() ? dynamic_cast<const NotesDocument*>(args[0].object().get()) : nullptr;
    if (document == nullptr) {
      throw NotesError(std::string("NotesView.getnextdocument needs a document, not ") + args[0].kindName());
    }
    return NotesValue(std::static_pointer_cast<NotesObject>(getNextDocument(*document)));
  }
  unknownMember(member);
}

NotesValue NotesDocument::dispatch(const std::string& member, std::vector<NotesValue>& args) {
  if (member == "universalid") {
    expectArgs(member, args, 0);
    return NotesValue(universalId());
  }
  if (member == "getitemvalue") {
    expectArgs(member, args, 1);
    return NotesValue(getItemValue(textArg(member, args, 0)));
  }
  if (member == "getattachment") {
    expectArgs(member, args, 1);
    return NotesValue(std::static_pointer_cast<NotesObject>(getAttachment(textArg(member, args, 0))));
  }
  unknownMember(member);
}

NotesValue NotesAttachment::dispatch(const std::string& member, std::vector<NotesValue>& args) {
  if (member == "extractfile") {
    expectArgs(member, args, 1);
    extractFile(textArg(member, args, 0));
    return {};
  }
  unknownMember(member);
}

}  // namespace harvelo::notes

// Asks a running copy's hand-off service for a conversation on any topic:
//   ipc_probe SERVICE TOPIC DATA
// Exits 0 when the conversation was accepted and DATA sent as an execute
// request, 1 when it was refused, 2 on a usage error.
#include <cstdio>
#include <memory>

#include <wx/init.h>
#include <wx/ipc.h>
#include <wx/log.h>

int main(int argc, char** argv) {
  wxInitializer init;
  if (!init.IsOk() || argc != 4) {
    fprintf(stderr, "usage: ipc_probe SERVICE TOPIC DATA\n");
    return 2;
  }
  wxLogNull quiet;
  wxClient client;
  std::unique_ptr<wxConnectionBase> connection(
      client.MakeConnection("localhost", wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2])));
  if (!connection) return 1;
  const bool sent = connection->Execute(wxString::FromUTF8(argv[3]));
  connection->Disconnect();
  return sent ? 0 : 1;
}

// A session manager of the X session management protocol, small enough for a
// test: it listens, prints "SESSION_MANAGER=<address>" on standard output,
// takes one client and tells on standard output what happens to it
// ("registered", "save-yourself-done", "closed"). Lines on standard input end
// the session as a session manager does at logout:
//   save-and-die  asks the client to save itself for a shutdown, then says "die";
//   die           says "die" at once.
// It exits once the client has closed its connection, or on end of input.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Two handles on the same client: main sets clientIce once the ICE connection is accepted, and
// newClient sets client when the session protocol starts on it.
SmsConn client = nullptr;
IceConn clientIce = nullptr;
// Set by "save-and-die" and read in saveYourselfDone, since the "die" has to wait for the client's
// answer.
bool dieAfterSave = false;
bool finished = false;

void say(const char* line)
{
    std::printf("%s\n", line);
    // Standard output into a pipe is buffered in blocks, so without the flush the test would wait
    // for a line that was already printed.
    std::fflush(stdout);
}

Bool acceptAnyHost(char*)
{
    return True; // a private socket of the test's own
}

// The callback owns previousId, which is null for a client without an earlier session; free
// accepts that. A newly generated id is handed out in either case.
Status registerClient(SmsConn connection, SmPointer, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(connection);
    const Status status = SmsRegisterClientReply(connection, id);
    std::free(id);
    say("registered");
    return status;
}

// Permission to interact is given at once, because there is no second client whose turn would have
// to be awaited.
void interactRequest(SmsConn connection, SmPointer, int)
{
    SmsInteract(connection);
}

void interactDone(SmsConn, SmPointer, Bool) {}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
}

void saveYourselfDone(SmsConn connection, SmPointer, Bool)
{
    say("save-yourself-done");
    if (dieAfterSave)
        SmsDie(connection);
}

// The ICE connection is fetched before SmsCleanUp frees the session connection it is read from.
// With shutdown negotiation off, IceCloseConnection closes without asking the other side first.
// Clearing clientIce keeps main from polling a closed connection.
void closeConnection(SmsConn connection, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(connection);
    SmsCleanUp(connection);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client = nullptr;
    clientIce = nullptr;
    say("closed");
    finished = true;
}

// The library hands over both the properties and the array that holds them, so each property is
// freed first and the array last.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn connection, SmPointer)
{
    SmsReturnProperties(connection, 0, nullptr);
}

Status newClient(SmsConn connection, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    client = connection;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    // Each callback set here has its bit in the mask above; one added later needs both.
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// Lines that come before a client has started the session protocol are dropped, not kept for
// later.
void command(const std::string& line)
{
    if (!client)
        return;
    if (line == "save-and-die") {
        dieAfterSave = true;
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
    } else if (line == "die") {
        SmsDie(client);
    }
    IceFlush(SmsGetIceConnection(client));
}

} // namespace

int main()
{
    char error[256] = {};
    if (!SmsInitialize("bw-test", "1.0", newClient, nullptr, acceptAnyHost, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    // SmsInitialize took the same procedure for the session protocol; this one admits the
    // connection at the ICE level below it.
    for (int i = 0; i < listenCount; ++i)
        IceSetHostBasedAuthProc(listeners[i], acceptAnyHost);
    char* address = IceComposeNetworkIdList(listenCount, listeners);
    std::printf("SESSION_MANAGER=%s\n", address);
    std::fflush(stdout);
    std::free(address);

    std::string input;
    while (!finished) {
        // The order is fixed: standard input at 0, listeners from 1, the client last if there is
        // one. With two listeners the client is at 3.
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < listenCount; ++i)
            watched.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        if (clientIce)
            watched.push_back({IceConnectionNumber(clientIce), POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0)
            return 1;
        if (watched[0].revents) {
            char buffer[256];
            const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (read <= 0)
                return 0;
            input.append(buffer, size_t(read));
            // Runs complete lines and keeps the rest: after "die\nsa" the command "die" runs and
            // "sa" waits for more input.
            for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                command(input.substr(0, end));
        }
        for (int i = 0; i < listenCount; ++i) {
            if (!watched[size_t(i) + 1].revents || clientIce)
                continue;
            IceAcceptStatus accepted;
            IceConn connection = IceAcceptConnection(listeners[i], &accepted);
            if (!connection)
                continue;
            // The handshake takes several messages, so this handles them until the connection is
            // accepted or has failed.
            while (IceConnectionStatus(connection) == IceConnectPending)
                IceProcessMessages(connection, nullptr, nullptr);
            if (IceConnectionStatus(connection) == IceConnectAccepted)
                clientIce = connection;
            else
                IceCloseConnection(connection);
        }
        // A client accepted in this pass is not in `watched` yet, so the last element is then a
        // listener; comparing descriptors tells the two apart.
        if (clientIce && watched.back().fd == IceConnectionNumber(clientIce) && watched.back().revents) {
            // Reached when the client goes away without the protocol's goodbye, in which case
            // closeConnection has not run.
            if (IceProcessMessages(clientIce, nullptr, nullptr) == IceProcessMessagesIOError) {
                IceSetShutdownNegotiation(clientIce, False);
                IceCloseConnection(clientIce);
                clientIce = nullptr;
                say("closed");
                finished = true;
            }
        }
    }
    IceFreeListenObjs(listenCount, listeners);
    return 0;
}

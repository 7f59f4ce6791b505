#pragma once

#include <QtGlobal>

class QTcpSocket;
class QWebSocket;

namespace orva::devservice {

// What a hostile relay does to a welcomed device socket, written below the WebSocket layer
// where the layer itself would refuse. Each keeps going for as long as the connection lives.

// Announces one text frame of `length` bytes and sends its payload as fast as it is read.
void streamOversizedFrame(QTcpSocket *tcp, quint64 length);

// Stops reading the connection and sends pings without end: every pong the client owes
// stays with the client.
void floodPingsUnread(QWebSocket *socket, QTcpSocket *tcp);

} // namespace orva::devservice

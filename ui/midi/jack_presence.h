// Whether a JACK server may be running, told without opening a JACK client.
// Any client libjack opens, even one that finds no server, first opens
// JACK's metadata database, which every JACK program of the user shares: a
// program that died holding its lock leaves the next ones waiting on it for
// good. With no server to meet, the program does not go near it.
#pragma once

// False only where JACK 2's libjack is in use and the server JACK_DEFAULT_SERVER
// names ("default" without it) has no socket: no client could reach it. True
// for any other libjack (PipeWire's, JACK 1), which keeps its servers
// elsewhere: it is asked as before.
bool JackServerMayRun();

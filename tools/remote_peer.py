#!/usr/bin/python3
"""A remote command channel peer for trying the channel by hand, on the python3-websockets
library. It waits for the game on 127.0.0.1:PORT, has the Echo node send a message up, starts a
challenge run with a ranking document of its own, and closes the connection, which ends a
`zellik --headless --remote ws://127.0.0.1:PORT/` run with status 0.

    /usr/bin/python3 tools/remote_peer.py [PORT]     (default 47810; the distribution's Python,
                                                     where python3-websockets is installed)
"""
import asyncio
import json
import sys

import websockets

PORT = int(sys.argv[1]) if len(sys.argv) > 1 else 47810

# A day's ranking as the ranking service would publish it, with the peer's own seed.
CHALLENGE = {"id": 19783, "rnd": "peer", "rows": [{"id": "a1", "name": "Peer", "speed": 1500000}],
             "cost": 0, "try": 0, "seed": 4242, "blocks": 12}


async def session(ws, path=None):
    print("game connected:", ws.request_headers.get("Sec-WebSocket-Protocol"), ws.path, flush=True)
    await ws.send(json.dumps({"Echo": {"command": {"ping": 1}}}))
    reply = json.loads(await asyncio.wait_for(ws.recv(), 10))
    print("wrapped reply:", json.dumps(reply), flush=True)
    ok = reply == {"Echo": {"ping": 1}}
    await ws.send(json.dumps({"Zellik": {"playChallenge": CHALLENGE}}))
    await asyncio.sleep(1)
    await ws.close()
    print("PASS" if ok else "FAIL", flush=True)
    done.set_result(ok)


async def main():
    global done
    done = asyncio.get_running_loop().create_future()
    async with websockets.serve(session, "127.0.0.1", PORT, subprotocols=["data"]):
        print(f"waiting for the game on ws://127.0.0.1:{PORT}/", flush=True)
        ok = await done
    sys.exit(0 if ok else 1)


asyncio.run(main())

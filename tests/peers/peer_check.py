"""Tarvenix beside the real Claude Code and Codex tools: a table of scenarios, each in its own
scratch home with its own D-Bus session and keyring, all traffic on a loopback TLS server that
rotates refresh tokens. Run by scripts/peer-check inside a private network and mount namespace,
where the vendors' host names lead to 127.0.0.1. Prints PASS or FAIL with the reasons per
scenario, then a count."""

import argparse
import fcntl
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

from peer_server import HOSTS, PeerServer
from tools import CLAUDE, CODEX, is_ours
from world import Checks, World

API_KEY_TEXT = ("Codex usa una clave de API: los límites del plan solo se ven con una sesión de "
                "ChatGPT (`codex login`).")


# What every scenario looks at

def block(world, report, peer):
    return world.report_for(report.stdout, peer.heading)


def shows_usage(checks, world, report, peer, when):
    text = block(world, report, peer)
    # What Tarvenix said it did for this service (--verbose), without the time stamps.
    steps = [line.split(" debug: ", 1)[1] for line in report.stderr.splitlines()
             if f" debug: {peer.name}:" in line]
    return checks.expect(text and "ERROR" not in text,
                         f"{when}: Tarvenix showed no usage for {peer.heading}: {text[:160]!r}"
                         + "".join(f"\n         | {line}" for line in steps[-6:]))


def logged_in(checks, world, peer, when):
    ok, text = peer.status(world)
    return checks.expect(ok, f"{when}: the {peer.name} tool says {text!r}")


def session_alive(checks, world, peer, store, when):
    token = peer.refresh_token(peer.document(world, store))
    live = peer.vendor(world).live_refresh
    return checks.expect(token in live, f"{when}: the {store} store holds "
                         f"{'no refresh token' if not token else 'a dead refresh token'}: "
                         "the session is lost for both sides")


def both_renew_again(checks, world, peer, store):
    """The session survived when Tarvenix and then the tool can each renew from the store."""
    peer.expire(world)
    shows_usage(checks, world, world.tarvenix(), peer, "renewing again afterwards")
    peer.expire(world)
    before = len(trades(world, peer, ours=False))
    peer.renew(world)
    answered = [r.status for r in trades(world, peer, ours=False)[before:]]
    checks.expect(200 in answered,
                  f"renewing again afterwards: the tool's own renewal was answered {answered}")
    session_alive(checks, world, peer, store, "at the end")


def trades(world, peer, ours):
    return [r for r in world.server.token_requests(peer.name) if is_ours(r) == ours]


def leaves(document, prefix=""):
    if isinstance(document, dict):
        for key, value in document.items():
            yield from leaves(value, f"{prefix}{key}.")
    else:
        yield prefix[:-1], document


def members_kept(checks, before, after, peer):
    before_leaves, after_leaves = dict(leaves(before)), dict(leaves(after))
    lost = [k for k in before_leaves if k not in after_leaves]
    changed = [k for k in before_leaves
               if k in after_leaves and k not in peer.renewed
               and before_leaves[k] != after_leaves[k]]
    checks.expect(not lost, f"members lost in the write-back: {lost}")
    checks.expect(not changed, f"members changed in the write-back: {changed}")


def start(function, *args):
    thread = threading.Thread(target=function, args=args, daemon=True)
    thread.start()
    return thread


# The scenarios

def write_back(world, checks, peer, store):
    """Tarvenix renews; the tool reads our write-back as its own login, every member kept, and
    renews from it."""
    peer.configure(world, store)
    peer.login(world)
    before = peer.document(world, store)
    where = peer.where(world, store)
    folder = world.codex_folder if peer is CODEX else world.claude_folder
    files_before = world.files_in(folder)
    peer.expire(world)
    shows_usage(checks, world, world.tarvenix(), peer, "after our renewal")
    after = peer.document(world, store)
    checks.expect(peer.refresh_token(after) != peer.refresh_token(before),
                  f"the renewed session was not written back to the {store} store")
    members_kept(checks, before, after, peer)
    checks.expect(peer.where(world, store) == where,
                  f"the {store} store changed shape: {where} became {peer.where(world, store)}")
    left = sorted(world.files_in(folder) - files_before)
    checks.expect(not left, f"Tarvenix left {left} in the tool's folder")
    logged_in(checks, world, peer, "after our write-back")
    both_renew_again(checks, world, peer, store)


def race(world, checks, peer, store, first):
    """Tarvenix and the tool trade the same refresh token; the endpoint takes the one named
    first, and the other side learns of it in the worst order. Neither side may lose the
    session."""
    peer.configure(world, store)
    peer.login(world)
    peer.expire(world)
    tool_arrived, tool_judged, ours_judged = (threading.Event() for _ in range(3))
    tool = []

    def on_token(request):
        if request.path != peer.token_path:
            return
        if is_ours(request):
            if not tool:
                tool.append(start(peer.renew, world))
                (tool_arrived if first == "ours" else tool_judged).wait(20)
                if first == "tool, ours slow":
                    # Our trade is still on the network while the tool keeps its renewal.
                    tool[0].join(20)
        else:
            tool_arrived.set()
            if first == "ours":
                ours_judged.wait(20)

    def after_token(request):
        if request.path != peer.token_path:
            return
        if not is_ours(request):
            tool_judged.set()
        elif not ours_judged.is_set():
            ours_judged.set()
            if first == "ours":
                # The worst order: the tool has taken its refusal and acted on it before our
                # renewed session reaches us.
                tool[0].join(60)

    world.server.on_token, world.server.after_token = on_token, after_token
    report = world.tarvenix()
    for thread in tool:
        thread.join(90)
    world.server.on_token = world.server.after_token = None
    checks.expect(tool_arrived.is_set() and ours_judged.is_set(),
                  "the race did not happen: "
                  f"tool traded {tool_arrived.is_set()}, Tarvenix traded {ours_judged.is_set()}")
    shows_usage(checks, world, report, peer, "in the race")
    logged_in(checks, world, peer, "after the race")
    session_alive(checks, world, peer, store, "after the race")
    both_renew_again(checks, world, peer, store)


def blank_after_refusal(world, checks, peer):
    """Our keyring hangs right after our trade; the tool, refused on the same refresh token,
    marks its file dead. The live session must still reach the file."""
    peer.login(world)
    peer.expire(world)
    tool = []

    def on_token(request):
        if request.path == peer.token_path and is_ours(request) and not tool:
            world.stop_keyring()

    def after_token(request):
        if request.path == peer.token_path and is_ours(request) and not tool:
            tool.append(start(lambda: (time.sleep(0.3), peer.renew(world))))

    world.server.on_token, world.server.after_token = on_token, after_token
    report = world.tarvenix()
    for thread in tool:
        thread.join(90)
    world.server.on_token = world.server.after_token = None
    world.resume_keyring()
    checks.expect(bool(tool), "Tarvenix never traded the expired session")
    shows_usage(checks, world, report, peer, "with the keyring hanging")
    logged_in(checks, world, peer, "after the tool's refusal")
    session_alive(checks, world, peer, "file", "after the tool's refusal")


def logout(world, checks, peer, store):
    """After the tool logs out, Tarvenix shows the missing-credentials text and keeps nothing."""
    peer.configure(world, store)
    peer.login(world)
    peer.expire(world)
    shows_usage(checks, world, world.tarvenix(), peer, "before the logout")
    peer.logout(world)
    ok, text = peer.status(world)
    checks.expect(not ok, f"after its logout the tool still says {text!r}")
    trades_before = len(trades(world, peer, ours=True))
    peer.expire(world)
    text = block(world, world.tarvenix(), peer)
    checks.expect(peer.missing_text in text, f"after the logout Tarvenix said {text[:160]!r}")
    checks.expect(len(trades(world, peer, ours=True)) == trades_before,
                  "after the logout Tarvenix renewed a session of its own")
    if peer is CLAUDE:
        checks.expect(not world.has_secret(service="Tarvenix.claude-oauth"),
                      "our keyring copy of the Claude session outlived the logout")


def api_key(world, checks, peer, store):
    """An API-key login is named as such, not as a missing login."""
    peer.configure(world, store)
    answer = world.run("codex", "login", "--with-api-key", input="sk-proj-peer0123456789abcdef\n")
    checks.expect(answer.returncode == 0, f"codex login --with-api-key failed: {answer.stderr!r}")
    document = peer.document(world, store) or {}
    checks.expect(document.get("auth_mode") == "apikey" and document.get("OPENAI_API_KEY"),
                  f"the {store} store holds {sorted(document)} after an API-key login")
    text = block(world, world.tarvenix(), peer)
    checks.expect(API_KEY_TEXT in text, f"with an API-key login Tarvenix said {text[:160]!r}")


def store_switch(world, checks, peer):
    """Switched from the keyring to the file, the tool sees no login; neither may Tarvenix, and
    the stale keyring item is left alone."""
    peer.configure(world, "keyring")
    peer.login(world)
    shows_usage(checks, world, world.tarvenix(), peer, "in the keyring store")
    peer.configure(world, "file")
    ok, text = peer.status(world)
    checks.expect(not ok, f"after the switch to the file store the tool says {text!r}")
    kept = peer.refresh_token(peer.document(world, "keyring"))
    peer.expire(world)
    text = block(world, world.tarvenix(), peer)
    checks.expect(peer.missing_text in text,
                  f"after the switch to the file store Tarvenix said {text[:160]!r}")
    checks.expect(peer.refresh_token(peer.document(world, "keyring")) == kept,
                  "Tarvenix renewed the keyring item the tool no longer uses")
    checks.expect(not (world.codex_folder / "auth.json").exists(),
                  "Tarvenix made an auth.json after the switch")


def shared_lock(world, checks, peer):
    """The tool's lock guards its keyring item too: while another holds auth.json.lock, our
    renewal of the keyring item waits, and lands once the lock is free."""
    peer.configure(world, "keyring")
    peer.login(world)
    peer.expire(world)
    old = peer.refresh_token(peer.document(world, "keyring"))
    descriptor = os.open(world.codex_folder / "auth.json.lock", os.O_RDWR | os.O_CREAT, 0o600)
    fcntl.flock(descriptor, fcntl.LOCK_EX)
    held = {}

    def release_later():
        time.sleep(2)
        held["during"] = peer.refresh_token(peer.document(world, "keyring"))
        held["released_at"] = time.time()
        fcntl.flock(descriptor, fcntl.LOCK_UN)
        os.close(descriptor)

    holder = start(release_later)
    report = world.tarvenix()
    finished_at = time.time()
    holder.join(30)
    checks.expect(held.get("during") == old,
                  "Tarvenix wrote the keyring item while auth.json.lock was held by another")
    checks.expect(finished_at >= held.get("released_at", 0),
                  "Tarvenix finished before auth.json.lock was released")
    shows_usage(checks, world, report, peer, "behind the held lock")
    checks.expect(peer.refresh_token(peer.document(world, "keyring")) != old,
                  "the renewed session never reached the keyring item")
    logged_in(checks, world, peer, "after the held lock")
    session_alive(checks, world, peer, "keyring", "after the held lock")


SCENARIOS = [
    ("write-back codex file", write_back, (CODEX, "file")),
    ("write-back codex keyring", write_back, (CODEX, "keyring")),
    ("write-back claude file", write_back, (CLAUDE, "file")),
    ("race codex file, tool first", race, (CODEX, "file", "tool")),
    ("race codex file, ours first", race, (CODEX, "file", "ours")),
    ("race codex file, tool first while our trade is slow", race,
     (CODEX, "file", "tool, ours slow")),
    ("race codex keyring, tool first", race, (CODEX, "keyring", "tool")),
    ("race codex keyring, ours first", race, (CODEX, "keyring", "ours")),
    ("race claude file, tool first", race, (CLAUDE, "file", "tool")),
    ("race claude file, ours first", race, (CLAUDE, "file", "ours")),
    ("claude blank after refusal, keyring hanging", blank_after_refusal, (CLAUDE,)),
    ("logout codex file", logout, (CODEX, "file")),
    ("logout claude file", logout, (CLAUDE, "file")),
    ("api key codex file", api_key, (CODEX, "file")),
    ("api key codex keyring", api_key, (CODEX, "keyring")),
    ("store switch codex keyring to file", store_switch, (CODEX,)),
    ("shared lock codex keyring", shared_lock, (CODEX,)),
]


def enter_loopback(work):
    """Inside the private namespaces: loopback up, and the vendors' hosts on it."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    hosts = work / "hosts"
    hosts.write_text("127.0.0.1 localhost " + " ".join(HOSTS) + "\n::1 localhost\n")
    subprocess.run(["mount", "--bind", str(hosts), "/etc/hosts"], check=True)


def trade_log(server, began):
    """Who traded which refresh token at the token endpoints, and the answers, for a report."""
    names, lines = {}, []
    judged = [r for vendor in ("claude", "codex") for r in server.token_requests(vendor)
              if r.judged_at]
    for request in sorted(judged, key=lambda r: r.judged_at):
        vendor = "claude" if request.path.startswith(CLAUDE.token_path) else "codex"
        who = "Tarvenix" if is_ours(request) else f"{vendor} tool"
        if request.refresh_token:
            what = names.setdefault(request.refresh_token, f"R{len(names)}")
        else:
            what = "a login code"
        lines.append(f"{request.judged_at - began:5.2f} s {who} traded {what}: {request.status}"
                     f" (sent at {request.at - began:.2f} s)")
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="folder holding the codex and claude commands")
    parser.add_argument("--program", required=True, help="the tarvenix program")
    parser.add_argument("--work", required=True, help="a scratch folder")
    parser.add_argument("only", nargs="*", help="run only the scenarios whose names hold these")
    args = parser.parse_args()
    work = Path(args.work)
    enter_loopback(work)
    server = PeerServer(work / "pki", port=443)

    class Tools:
        bin = args.bin

    passed = failed = 0
    started = time.time()
    for name, scenario, parameters in SCENARIOS:
        if args.only and not any(word in name for word in args.only):
            continue
        checks = Checks()
        began = time.time()
        world = None
        try:
            world = World(work, Tools, Path(args.program).resolve(), server)
            scenario(world, checks, *parameters)
        except Exception as error:  # a broken step is the scenario's failure, not the run's
            checks.failures.append(f"the scenario could not run: {error}")
        finally:
            if world:
                world.close()
        seconds = f"{time.time() - began:.1f} s"
        if checks.failures:
            failed += 1
            print(f"FAIL {name} ({seconds})")
            for reason in checks.failures:
                print(f"     - {reason}")
        else:
            passed += 1
            print(f"PASS {name} ({seconds})")
        if checks.failures or os.environ.get("PEER_CHECK_VERBOSE"):
            for line in trade_log(server, began):
                print(f"       {line}")
        server.reset()
        sys.stdout.flush()
    server.close()
    print(f"peer check took {time.time() - started:.0f} s")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

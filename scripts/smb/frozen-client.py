#!/usr/bin/env python3
"""Desks on two mounts of one SMB share save in loops while the client of the first mount is
frozen (SIGSTOP of its smbnetfs process) for some seconds, again and again, as over a dropped link
or a sleeping laptop. A reader of the server's own files checks every 20 ms that no destination
ever goes back; at the end every acknowledged destination and memo must be there, and no memo twice.

    frozen-client.py CTL MOUNT1_FOLDER MOUNT2_FOLDER SERVER_FOLDER [ROUNDS] [FROZEN_S] [THAWED_S]

Prints the figures; exits 1 when a value went back, a memo was lost or stored twice, or a failure
was reported for a memo that was stored without saying that it may have been sent.
"""
import os, re, signal, subprocess, sys, tempfile, threading, time

ctl, folder1, folder2, server = sys.argv[1:5]
rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 6
frozen_s = float(sys.argv[6]) if len(sys.argv) > 6 else 7
thawed_s = float(sys.argv[7]) if len(sys.argv) > 7 else 3
SUB = "frozen"
PERSONS = ["P1", "P2"]


def client_pid(folder):
    """The main smbnetfs process serving the mount that holds this folder."""
    best = None
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            argv = open(f"/proc/{d}/cmdline", "rb").read().split(b"\0")
            ppid = open(f"/proc/{d}/stat").read().rsplit(")", 1)[1].split()[1]
            parent = open(f"/proc/{ppid}/cmdline", "rb").read().split(b"\0")[0]
        except OSError:
            continue
        if os.path.basename(argv[0]) != b"smbnetfs" or os.path.basename(parent) == b"smbnetfs":
            continue
        mnt = argv[1].decode()
        if folder.startswith(mnt.rstrip("/") + "/") and (best is None or len(mnt) > len(best[1])):
            best = (int(d), mnt)
    if best is None:
        sys.exit(f"no smbnetfs client serves {folder}")
    return best[0]


def run(desk, folder, *args):
    p = subprocess.run([ctl, "--desk", desk, "--folder", folder + "/" + SUB + "/", *args],
                       capture_output=True, text=True, timeout=300)
    return p.returncode, p.stderr.strip()


server_dir = os.path.join(server, SUB)
os.makedirs(server_dir, exist_ok=True)
for name in os.listdir(server_dir):
    os.remove(os.path.join(server_dir, name))
with open(os.path.join(server_dir, "person.dat"), "wb") as f:
    f.write(b" 3 \r\nP1\r\n0\r\nP2\r\n0\r\nM\r\nin\r\n")

stop = threading.Event()
acked = {p: 0 for p in PERSONS}
failures = []          # (what, message) of every command that did not exit 0
memo_acked = set()
memo_failed = {}       # message id -> reason
lock = threading.Lock()


def person_desk(person, folder):
    desk = tempfile.mkdtemp(prefix="kzb-desk-")
    n = 0
    while not stop.is_set():
        n += 1
        rc, err = run(desk, folder, "set", person, str(n))
        with lock:
            if rc == 0:
                acked[person] = n
            else:
                failures.append((f"set {person} {n}", err))


def memo_desk(tag, folder):
    desk = tempfile.mkdtemp(prefix="kzb-desk-")
    n = 0
    while not stop.is_set():
        n += 1
        ident = f"{tag}{n}"
        rc, err = run(desk, folder, "memo", "send", "--to", "M", "--from", ident, "--message", ident)
        with lock:
            if rc == 0:
                memo_acked.add(ident)
            else:
                memo_failed[ident] = err
                failures.append((f"memo {ident}", err))


reads = 0
reverted = []


def reader():
    global reads
    seen = {p: 0 for p in PERSONS}
    path = os.path.join(server_dir, "person.dat")
    while not stop.is_set():
        try:
            lines = open(path, "rb").read().split(b"\r\n")
        except OSError:
            lines = []
        if len(lines) >= 7:
            values = dict(zip(lines[1:7:2], lines[2:7:2]))
            for p in PERSONS:
                v = values.get(p.encode(), b"")
                if v.isdigit():
                    if int(v) < seen[p]:
                        reverted.append((p, seen[p], int(v)))
                    seen[p] = max(seen[p], int(v))
            reads += 1
        time.sleep(0.02)


crashed = []


def guarded(work, *args):
    def body():
        try:
            work(*args)
        except Exception as e:  # a desk that stops early fails the run
            crashed.append(f"{work.__name__}{args}: {e}")
    return threading.Thread(target=body)


threads = [guarded(person_desk, "P1", folder1), guarded(person_desk, "P2", folder2),
           guarded(memo_desk, "a", folder1), guarded(memo_desk, "b", folder2), guarded(reader)]
started = time.time()
for t in threads:
    t.start()
pid = client_pid(folder1)
try:
    for r in range(rounds):
        time.sleep(thawed_s)
        os.kill(pid, signal.SIGSTOP)
        time.sleep(frozen_s)
        os.kill(pid, signal.SIGCONT)
    time.sleep(thawed_s)
finally:
    os.kill(pid, signal.SIGCONT)
    stop.set()
    for t in threads:
        t.join()

lines = open(os.path.join(server_dir, "person.dat"), "rb").read().split(b"\r\n")
final = {k.decode(): int(v) for k, v in zip(lines[1:5:2], lines[2:5:2])}
lost_sets = [p for p in PERSONS if final[p] < acked[p]]

data = open(os.path.join(server_dir, "M.mem"), "rb").read()
stored = [data[i + 100:i + 300].split(b" ")[0].decode() for i in range(0, len(data) - 299, 300)]
count = {}
for s in stored:
    count[s] = count.get(s, 0) + 1
lost = sorted(m for m in memo_acked if m not in count)
twice = sorted(m for m, c in count.items() if c > 1)
MAY_HAVE_BEEN_SENT = "送られている可能性があります"
failed_but_stored = sorted(m for m in memo_failed if m in count and MAY_HAVE_BEEN_SENT not in memo_failed[m])

print(f"frozen-client run: {rounds} freezes of {frozen_s:g} s in {time.time() - started:.0f} s; "
      f"acknowledged sets {acked}, final {final}; {reads} reads of the server's person.dat; "
      f"memos acknowledged {len(memo_acked)}, stored {len(stored)}; commands failed {len(failures)}")
print(f"reverted {len(reverted)}, sets lost {len(lost_sets)}, memos lost {len(lost)}, "
      f"memos stored twice {len(twice)}, memos reported failed but stored {len(failed_but_stored)}")
for what, err in failures[:10]:
    print(f"  failed: {what}: {err}")
for c in crashed:
    print(f"  stopped early: {c}")
if reverted or lost_sets or lost or twice or failed_but_stored or crashed:
    print(f"FAULT: reverted {reverted[:5]} lost sets {lost_sets} lost memos {lost[:5]} twice {twice[:5]} "
          f"failed but stored {failed_but_stored[:5]}")
    sys.exit(1)

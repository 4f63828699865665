#!/usr/bin/python3
"""Writes vault files for tests/vectors/vault/ with an implementation independent of ours:
argon2-cffi for Argon2id and PyNaCl for XChaCha20-Poly1305 (Debian's python3-argon2 and
python3-nacl). Each NAME.bin comes with NAME.expect: the password, then either the payload
JSON that the file must open to, or the error it must give.

Run from anywhere: /usr/bin/python3 scripts/make_vault_vectors.py
The salts and nonces are fixed, so a rerun writes the same bytes.
"""
import json
import pathlib
import struct

from argon2.low_level import Type, hash_secret_raw
from nacl.bindings import crypto_aead_xchacha20poly1305_ietf_encrypt

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "vectors" / "vault"


def header(memory_kib, passes, lanes, salt, nonce, version=1, kdf_id=1, aead_id=1):
    head = b"ZIZA" + bytes([version, kdf_id]) + struct.pack("<III", memory_kib, passes, lanes)
    head += salt + bytes([aead_id]) + nonce
    assert len(head) == 59
    return head


def derive(password, salt, memory_kib, passes, lanes):
    return hash_secret_raw(secret=password.encode("utf-8"), salt=salt, time_cost=passes,
                           memory_cost=memory_kib, parallelism=lanes, hash_len=32,
                           type=Type.ID, version=19)


def seal(payload_text, password, memory_kib, passes, lanes, salt, nonce, key_password=None):
    head = header(memory_kib, passes, lanes, salt, nonce)
    key = derive(key_password or password, salt, memory_kib, passes, lanes)
    body = crypto_aead_xchacha20poly1305_ietf_encrypt(payload_text.encode("utf-8"), head, nonce, key)
    return head + body


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


SETTINGS_DEFAULT = {"auto_lock_min": 5, "clipboard_clear_s": 20, "last_export": None}

MIXED = {
    "v": 1,
    "items": [
        {"id": "3f2b8c1e-9a4d-4c6b-8e2f-1a2b3c4d5e6f", "created": 1700000000000, "updated": 1700000001000,
         "kind": "password", "title": "Mail", "username": "ada@example.org",
         "password": "pässwörd \"quoted\" \\ back\nslash 🔑", "url": "https://mail.example.org",
         "totp": {"secret": "JBSWY3DPEHPK3PXP", "issuer": "Example", "algorithm": "SHA256", "digits": 8,
                  "period": 60}},
        {"id": "0b9e7a52-44c1-4f3a-a0d2-6c5e4b3a2910", "created": -1, "updated": 0, "kind": "contact",
         "name": "Ada Lovelace", "email": "ada@example.org", "notes": ""},
        {"id": "c4d3e2f1-0a9b-4c8d-9e7f-112233445566", "created": 5, "updated": 6, "kind": "secret",
         "title": "Home Wi-Fi", "template": "wifi-network",
         "fields": [{"key": "ssid", "label": "Network name", "kind": "text", "value": "home"},
                    {"key": "password", "label": "Password", "kind": "secret", "value": "correct horse"}]},
    ],
    "settings": {"auto_lock_min": 15, "clipboard_clear_s": 30, "last_export": 1700000000123},
}

EMPTY = {"v": 1, "items": [], "settings": SETTINGS_DEFAULT}


def write(name, data, password, expect_lines):
    (OUT / f"{name}.bin").write_bytes(data)
    (OUT / f"{name}.expect").write_text(f"password: {password}\n" + "".join(line + "\n" for line in expect_lines),
                                        encoding="utf-8")


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    salt = bytes(range(0x10, 0x20))
    nonce = bytes(range(0x30, 0x48))
    password = "correct horse battery staple"
    mixed_text = compact(MIXED)
    empty_text = compact(EMPTY)

    one_lane = seal(mixed_text, password, 8192, 1, 1, salt, nonce)
    write("one_lane_mixed", one_lane, password, ["expect: payload", "payload: " + mixed_text])

    four_lanes = seal(mixed_text, password, 8192, 2, 4, salt, nonce)
    write("four_lanes_mixed", four_lanes, password, ["expect: payload", "payload: " + mixed_text])

    unicode_password = "  Pässwörd 🔑 not trimmed "
    write("unicode_password_empty", seal(empty_text, unicode_password, 8192, 1, 2, salt, nonce),
          unicode_password, ["expect: payload", "payload: " + empty_text])

    write("wrong_password", one_lane, "correct horse battery stapl",
          ["expect: error WrongPasswordOrDamaged Wrong password, or the file is damaged."])

    tampered = bytearray(one_lane)
    tampered[-1] ^= 0x01
    write("tampered_tag", bytes(tampered), password,
          ["expect: error WrongPasswordOrDamaged Wrong password, or the file is damaged."])

    tampered_nonce = bytearray(one_lane)
    tampered_nonce[40] ^= 0x80
    write("tampered_nonce", bytes(tampered_nonce), password,
          ["expect: error WrongPasswordOrDamaged Wrong password, or the file is damaged."])

    write("truncated_74_bytes", one_lane[:74], password,
          ["expect: error Corrupt File is too small to be a valid vault."])

    version_2 = bytearray(one_lane)
    version_2[4] = 2
    write("format_version_2", bytes(version_2), password, ["expect: error Unsupported Unsupported format version 2."])

    small_memory = header(4096, 1, 1, salt, nonce) + one_lane[59:]
    write("memory_4096_kib", small_memory, password,
          ["expect: error Corrupt Memory parameter out of bounds: 4096 KiB."])

    not_payload = seal(compact({"v": 1, "items": []}), password, 8192, 1, 1, salt, nonce)
    write("payload_without_settings", not_payload, password,
          ["expect: error Corrupt Failed to parse decrypted vault payload."])

    bad_settings = seal(compact({"v": 1, "items": [], "settings": {"auto_lock_min": 7, "clipboard_clear_s": 20}}),
                        password, 8192, 1, 1, salt, nonce)
    write("auto_lock_7_minutes", bad_settings, password,
          ["expect: error Invalid auto_lock_min must be 1, 5, 15, 30, or 60."])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reference model of the client's password cipher (CDes), kept apart from the C++ code.

The cipher uses the DES tables but numbers the bits of every byte from the least significant
end, writes the S-box outputs least significant bit first and does not exchange the halves
after the last round. Keys of up to 8 bytes give single DES, 9 to 16 bytes two-key triple DES
(E-D-E). Data is zero-padded to whole 8-byte blocks, blocks are done one by one, and the
result is upper-case hex text.

The same code with standard numbering (most significant bit first, S-box output most
significant first, final exchange) is plain DES; --self-check runs it on published DES
answers to make sure the tables below are typed correctly.

    python3 des_reference.py --self-check      # table checks and DES known answers
    python3 des_reference.py > des_vectors.inc # regenerate the vectors the C++ test reads
"""
import sys

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
IP_INV = [40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
          38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
          36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
          34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
     16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
       10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
       63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
       14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
SBOX = [
    [[14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7],
     [0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8],
     [4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0],
     [15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13]],
    [[15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10],
     [3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5],
     [0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15],
     [13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9]],
    [[10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8],
     [13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1],
     [13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7],
     [1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12]],
    [[7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15],
     [13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9],
     [10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4],
     [3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14]],
    [[2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9],
     [14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6],
     [4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14],
     [11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3]],
    [[12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11],
     [10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8],
     [9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6],
     [4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13]],
    [[4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1],
     [13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6],
     [1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2],
     [6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12]],
    [[13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7],
     [1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2],
     [7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8],
     [2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11]],
]


class Mode:
    """The client's variant (standard=False) or plain DES (standard=True)."""

    def __init__(self, standard):
        self.standard = standard

    def to_bits(self, data):
        bits = []
        for byte in data:
            order = range(7, -1, -1) if self.standard else range(8)
            bits.extend((byte >> k) & 1 for k in order)
        return bits

    def from_bits(self, bits):
        out = bytearray()
        for i in range(0, len(bits), 8):
            group = bits[i:i + 8]
            value = 0
            for k, bit in enumerate(group):
                value |= bit << ((7 - k) if self.standard else k)
            out.append(value)
        return bytes(out)

    def sbox_bits(self, v):
        order = range(3, -1, -1) if self.standard else range(4)
        return [(v >> k) & 1 for k in order]


def permute(bits, table):
    return [bits[t - 1] for t in table]


def key_schedule(mode, key8):
    cd = permute(mode.to_bits(key8), PC1)
    c, d = cd[:28], cd[28:]
    keys = []
    for s in SHIFTS:
        c = c[s:] + c[:s]
        d = d[s:] + d[:s]
        keys.append(permute(c + d, PC2))
    return keys


def f(mode, r, k):
    x = [a ^ b for a, b in zip(permute(r, E), k)]
    out = []
    for j in range(8):
        x1, x2, x3, x4, x5, x6 = x[6 * j:6 * j + 6]
        row = 2 * x1 + x6
        col = 8 * x2 + 4 * x3 + 2 * x4 + x5
        out.extend(mode.sbox_bits(SBOX[j][row][col]))
    return permute(out, P)


def des_block(mode, block, keys, decipher):
    m = permute(mode.to_bits(block), IP)
    left, right = m[:32], m[32:]
    rounds = range(15, -1, -1) if decipher else range(16)
    for i in rounds:
        if decipher and not mode.standard:
            left, right = [a ^ b for a, b in zip(right, f(mode, left, keys[i]))], left
        else:
            left, right = right, [a ^ b for a, b in zip(left, f(mode, right, keys[i]))]
    final = (right + left) if mode.standard else (left + right)
    return mode.from_bits(permute(final, IP_INV))


VARIANT = Mode(standard=False)


def run(data, key, key_len, decipher):
    """The cipher over whole blocks of data (already a multiple of 8 bytes)."""
    kbuf = bytearray(16)
    n = max(0, min(key_len, 16))
    kbuf[:min(n, len(key))] = key[:n]
    k1 = key_schedule(VARIANT, bytes(kbuf[:8]))
    k2 = key_schedule(VARIANT, bytes(kbuf[8:])) if key_len > 8 else None
    out = bytearray()
    for i in range(0, len(data), 8):
        block = data[i:i + 8]
        if k2 is None:
            block = des_block(VARIANT, block, k1, decipher)
        elif not decipher:
            block = des_block(VARIANT, block, k1, False)
            block = des_block(VARIANT, block, k2, True)
            block = des_block(VARIANT, block, k1, False)
        else:
            block = des_block(VARIANT, block, k1, True)
            block = des_block(VARIANT, block, k2, False)
            block = des_block(VARIANT, block, k1, True)
        out += block
    return bytes(out)


def padded(n):
    return (n + 7) // 8 * 8


def encrypt(data, key, key_len):
    """Hex text of the cipher, or None where the client fails."""
    if padded(len(data)) == 0:
        return None
    body = data + bytes(padded(len(data)) - len(data))
    return run(body, key, key_len, False).hex().upper()


def hex_value(ch):
    if '1' <= ch <= '9':
        return ord(ch) - ord('0')
    if 'A' <= ch <= 'F':
        return ord(ch) - ord('A') + 10
    if 'a' <= ch <= 'f':
        return ord(ch) - ord('a') + 10
    return 0


def decrypt(hex_text, key, key_len):
    """The padded plain bytes, or None where the client fails."""
    raw = bytes(16 * hex_value(hex_text[i]) + hex_value(hex_text[i + 1])
                for i in range(0, len(hex_text) - 1, 2))
    n = padded(len(hex_text) // 2)
    if n == 0:
        return None
    return run(raw + bytes(n - len(raw)), key, key_len, True)


# Published DES answers (key, plain, cipher) for the table check.
KNOWN_DES = [
    ("133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"),
    ("0E329232EA6D0D73", "8787878787878787", "0000000000000000"),
    ("0101010101010101", "95F8A5E5DD31D900", "8000000000000000"),
    ("0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"),
    ("FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"),
    ("3000000000000000", "1000000000000001", "958E6E627A05557B"),
    ("7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"),
    ("0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"),
    ("07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"),
    ("3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"),
    ("04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"),
    ("0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"),
    ("0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"),
    ("43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"),
    ("07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"),
    ("04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"),
    ("37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"),
    ("1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"),
    ("584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"),
    ("025816164629B007", "480D39006EE762F2", "A1F9915541020B56"),
    ("49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"),
    ("4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"),
    ("49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"),
    ("018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"),
    ("1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"),
]


def self_check():
    def is_permutation(table, size):
        return sorted(table) == list(range(1, size + 1))

    assert is_permutation(IP, 64) and is_permutation(IP_INV, 64) and is_permutation(P, 32)
    assert all(IP_INV[IP[i] - 1] == i + 1 for i in range(64))
    assert sorted(PC1) == [b for b in range(1, 65) if b % 8]
    assert sorted(PC2) == [b for b in range(1, 57) if b not in (9, 18, 22, 25, 35, 38, 43, 54)]
    assert E == [((4 * (i // 6) + i % 6 - 1) % 32) + 1 for i in range(48)]
    assert sum(SHIFTS) == 28
    assert all(sorted(row) == list(range(16)) for box in SBOX for row in box)
    std = Mode(standard=True)
    for key, plain, cipher in KNOWN_DES:
        keys = key_schedule(std, bytes.fromhex(key))
        got = des_block(std, bytes.fromhex(plain), keys, False).hex().upper()
        assert got == cipher, (key, plain, got, cipher)
        assert des_block(std, bytes.fromhex(cipher), keys, True).hex().upper() == plain
    # The variant inverts itself, for one and for two keys.
    for key_len in (8, 16):
        key = bytes(range(1, 17))
        data = bytes(range(200, 232))
        assert run(run(data, key, key_len, False), key, key_len, True) == data
    print("ok: tables and %d DES known answers" % len(KNOWN_DES), file=sys.stderr)


def c_string(data):
    return '"' + ''.join('\\x%02X' % b for b in data) + '"'


def generate():
    # (key bytes, key length passed, plain bytes)
    gbk = "密码测试abc".encode("gbk")
    enc_cases = [
        (b"", 0, b"a"),
        (b"12345678", 8, b"a"),
        (b"12345678", 8, b"1234567"),
        (b"12345678", 8, b"12345678"),
        (b"12345678", 8, b"123456789"),
        (b"12345678", 8, b"Password01!"),
        (b"admin", 8, b"admin"),
        (b"admin", 5, b"admin"),
        (b"\x81\x82\x83\x84\x85\x86\x87\x88", 8, b"high bits"),
        (b"K", 1, bytes(range(256))[:100]),
        (b"123456789", 9, b"secret"),
        (b"0123456789ABCDEF", 16, b"two keys here"),
        (b"0123456789ABCDEF0123", 20, b"two keys here"),
        (b"ABCDEFGHABCDEFGH", 16, b"same halves"),
        (b"ABCDEFGH\0\0\0\0\0\0\0\0", 16, b"zero second half"),
        (b"\xff" * 8, 8, b"\xff" * 16),
        (gbk[:8], 8, gbk),
        (b"12345678", 8, bytes(range(1, 65))),
    ]
    out = ["// Generated by tests/tools/des_reference.py; do not edit.",
           "// Encrypt: key, key length, plain bytes, plain length, hex text.",
           "#define DES_ENCRYPT_VECTORS \\"]
    for key, key_len, plain in enc_cases:
        out.append("    {%s, %d, %d, %s, %d, \"%s\"}, \\" % (
            c_string(key), len(key), key_len, c_string(plain), len(plain), encrypt(plain, key, key_len)))
    out.append("")
    # Texts that are not clean upper-case hex, and the bytes they decipher to.
    dec_cases = [
        ("1234567890abcdef", b"12345678", 8),
        ("1234567890ABCDEF7", b"12345678", 8),
        ("GHIJKLMNOPQRSTUV", b"12345678", 8),
        ("zz", b"12345678", 8),
        ("00112233445566778899aabbccddeeff", b"0123456789ABCDEF", 16),
        ("1234", b"", 0),
    ]
    out.append("// Decrypt: hex text, key, key length, padded plain bytes.")
    out.append("#define DES_DECRYPT_VECTORS \\")
    for text, key, key_len in dec_cases:
        plain = decrypt(text, key, key_len)
        out.append("    {\"%s\", %s, %d, %d, %s, %d}, \\" % (
            text, c_string(key), len(key), key_len, c_string(plain), len(plain)))
    out.append("")
    print("\n".join(out))


if __name__ == "__main__":
    self_check()
    if "--self-check" not in sys.argv:
        generate()

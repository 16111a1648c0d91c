// SPDX-FileCopyrightText: 2026 The VornaServer developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>

/// Certificate and key of "phones.example" and "*.phones.example", made for tests only.
namespace TestCertificate {

inline const QByteArray certificate = R"(-----BEGIN CERTIFICATE-----
MIIBuDCCAV2gAwIBAgIUaII4jazbiLwewylJ2Ebc8O895z4wCgYIKoZIzj0EAwIw
GTEXMBUGA1UEAwwOcGhvbmVzLmV4YW1wbGUwIBcNMjYxMTIzMDQwMTA0WhgPMjEy
NjEwMzAwNDAxMDRaMBkxFzAVBgNVBAMMDnBob25lcy5leGFtcGxlMFkwEwYHKoZI
zj0CAQYIKoZIzj0DAQcDQgAEZxm20L4OSH5GANH4gboTXcfNuEMXnyJffDIf0t+s
MsLCRSOZz6kgz870AkiI6A8Pf39e+QHsxtOQbM9XZWa1BKOBgDB+MB0GA1UdDgQW
BBQhleBS78qrua+Eg4wIm1sWxNZ9IjAfBgNVHSMEGDAWgBQhleBS78qrua+Eg4wI
m1sWxNZ9IjAPBgNVHRMBAf8EBTADAQH/MCsGA1UdEQQkMCKCDnBob25lcy5leGFt
cGxlghAqLnBob25lcy5leGFtcGxlMAoGCCqGSM49BAMCA0kAMEYCIQCOKJN/uO/d
9dHBXQpIigpyfnd2FF90noSlNnJo49SAigIhAP+m7OaroG/JxnfLSEz/bDOpoNSV
VAurs06TyQP6OoNr
-----END CERTIFICATE-----
)";
inline const QByteArray key = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgeleKeg2ulilT4nX7
dpuzsICarOBazSs32SoPKPCit9ahRANCAARnGbbQvg5IfkYA0fiBuhNdx824Qxef
Il98Mh/S36wywsJFI5nPqSDPzvQCSIjoDw9/f175AezG05Bsz1dlZrUE
-----END PRIVATE KEY-----
)";

} // namespace TestCertificate

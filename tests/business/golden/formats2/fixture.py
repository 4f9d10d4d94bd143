"""The transfers of tests/business/bank_formats2_fixture.h, as a writer gets
them (texts trimmed, runs of blanks reduced to one), for write_goldens.py."""
import datetime

PAYER = {
    1: "Bank Płatniczy S.A.",
    2: 'Firma "Żółć"; Sp. z o.o. | Oddział, Gdańsk',
    3: "ul. Długa 5 80-001 Gdańsk",
    4: "12 1020 1026 0000 0402 0000 0001",
}
LONG_ADDRESS = ("Aleja Bardzo Długiej Nazwy Ulicy Która Się Nie Mieści W Jednym Wierszu Formularza "
                "Przelewu 123 m. 45 00-950 Warszawa Śródmieście Północne PL")
assert len(LONG_ADDRESS) == 140
DATE = datetime.date(2026, 3, 5)


def transfer(**e):
    t = {n: None for n in range(1, 27)}
    t.update(PAYER)
    t[11] = DATE
    t[16] = False
    t[24] = ""
    t[25] = 0
    for k, v in e.items():
        t[int(k[1:])] = v
    return t


TRANSFERS = [
    transfer(e5="ING Bank Śląski S.A. O/Katowice", e6='Jan "Kowalski" & Syn; Spółka | Cywilna, Kraków',
             e7="ul. Łąkowa-Polna 7 m. 2 30-001 Kraków", e8="34 1050 1012 1000 0023 4567 8901", e9=0.29,
             e10="Faktura 1/2026\r\n:20:FORGED, zapłata|za towar; <b>&'x'", e12="R1", e17=12.5, e18="EUR",
             e19="SHA"),
    transfer(e5="PKO BP", e6="Zofia Źrebięta", e7=LONG_ADDRESS, e8="10201026-0000-0402-00000001", e9=1.15,
             e10="Czynsz marzec 2026", e12="R2", e13=0.21, e14="FV/1/2026", e15="5260250274", e16=True,
             e17=1.15, e18="USD", e19="OUR", e25=53),
    transfer(e5="NBP O/O Warszawa", e6="Urząd Skarbowy Warszawa-Śródmieście", e7="",
             e8="63 1010 1010 0165 3922 2300 0000", e9=4.35, e10="Podatek VAT za marzec", e12="R3", e16=True,
             e17=4.35, e18="PLN", e19="BEN", e24="/TI/N5260250274/OKR/26M03/SFP/VAT-7/TXT/PODATEK", e25=71),
]

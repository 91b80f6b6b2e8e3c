-- The suite's tables sistema (the shop) and produtos (the catalogue) on the PostgreSQL server, as a
-- station whose data are remote reads them: it checks every field's name and type when it opens a
-- table. Apply it to the database that the station's setting `banco` names, from the repository:
--   psql -1 -v ON_ERROR_STOP=1 -h HOST -p 12005 -U USER -d nfce -f tools/station-tables/remote-schema.sql
-- The statements are the station's own table definitions; tools_RemoteSchema_test keeps them in step.

CREATE TABLE "sistema" (
  "fantasia" VARCHAR(60),
  "razao" VARCHAR(100),
  "cnpj" VARCHAR(20),
  "ie" VARCHAR(20),
  "bairro" VARCHAR(30),
  "cidade" VARCHAR(30),
  "uf" VARCHAR(2),
  "telefone" VARCHAR(60),
  "email" VARCHAR(60),
  "balanca_mascara_leitura" VARCHAR(20),
  "endereco" VARCHAR(60),
  "cep" VARCHAR(9),
  "movimento" INTEGER,
  "nro" CHAR(10),
  "complemento" CHAR(10),
  "numero_nfce" INTEGER,
  "dfe_Ultimo_NSU" VARCHAR(20),
  "ibpt_vigencia" DATE,
  "ibpt_chave" VARCHAR(50),
  "numero_nfe" INTEGER,
  "PEDIR_SENHA" BOOLEAN,
  "PRODUTOS_Alterar_Qtde_Manual" BOOLEAN,
  "autXML_CNPJCPF" VARCHAR(20)
);
CREATE TABLE "produtos" (
  "codigo" SERIAL PRIMARY KEY,
  "venda" DOUBLE PRECISION,
  "codigo_balanca" VARCHAR(6),
  "ref" VARCHAR(20),
  "descricao" VARCHAR(60),
  "un" VARCHAR(2),
  "barra" VARCHAR(20),
  "marca" VARCHAR(30),
  "ncm" VARCHAR(12),
  "custo" DOUBLE PRECISION,
  "balanca" BOOLEAN,
  "validade" INTEGER,
  "qtde" DOUBLE PRECISION,
  "CEST" VARCHAR(8),
  "origem" INTEGER,
  "valor_minimo_de_venda" DOUBLE PRECISION,
  "touch_ordem" VARCHAR(6),
  "linha" VARCHAR(20),
  "ativo" BOOLEAN,
  "impressora" INTEGER,
  "Tipo_Produto" INTEGER,
  "data_hora_ultima_alteracao" TIMESTAMP,
  "tipo_operacao_produto" INTEGER,
  "apagado" BOOLEAN
);
